/*
 * Builds the parts of ffmpeg argument lists: the found program followed by FFMPEG_COMMON_ARGS,
 * per-extension encoder arguments from CODECS, number text, and absolute paths. Callers append
 * their own arguments with push_args.
 */
#include "jobs/ffmpeg_args.h"

#include <filesystem>
#include <system_error>

#include "shell/number_text.h"

namespace qa {

namespace {

struct CodecRow {
    std::string_view extension;
    std::string_view option;
    std::string_view value;
    bool takes_bitrate;
};

// Searched in order, and the first matching row wins; rows marked false get no bitrate, so "mka"
// gives only "-c:a flac".
constexpr CodecRow CODECS[] = {
    {"mp3", "-c:a", "libmp3lame", true}, {"m4a", "-c:a", "aac", true},
    {"aac", "-c:a", "aac", true},        {"ogg", "-c:a", "libvorbis", true},
    {"oga", "-c:a", "libvorbis", true},  {"opus", "-c:a", "libopus", true},
    {"wma", "-c:a", "wmav2", true},      {"ac3", "-c:a", "ac3", true},
    {"mp2", "-c:a", "mp2", true},        {"mka", "-c:a", "flac", false},
    {"wv", "-frame_size", "4096", false},
};

}  // namespace

Result<ToolCommand> ffmpeg_command(const std::optional<std::string>& ffmpeg) {
    if (!ffmpeg) return fail(std::string(FFMPEG_MISSING));
    ToolCommand command{*ffmpeg, {}};
    command.args.assign(FFMPEG_COMMON_ARGS.begin(), FFMPEG_COMMON_ARGS.end());
    return command;
}

std::vector<std::string> codec_args(std::string_view extension, const std::optional<std::string>& bitrate) {
    for (const CodecRow& row : CODECS) {
        if (row.extension != extension) continue;
        std::vector<std::string> args{std::string(row.option), std::string(row.value)};
        if (row.takes_bitrate) {
            args.emplace_back("-b:a");
            // For "mp3" with no bitrate the result is "-c:a libmp3lame -b:a 192k"; a given bitrate
            // is passed as sent.
            args.push_back(bitrate ? *bitrate : std::string(DEFAULT_BITRATE));
        }
        return args;
    }
    return {};
}

std::string format_seconds(double value) { return shortest_positional(value); }

std::string enhance_filter(double target_lufs) {
    // A target of -16 gives "highpass=f=80,loudnorm=I=-16:TP=-1.5:LRA=11".
    return "highpass=f=80,loudnorm=I=" + format_seconds(target_lufs) + ":TP=-1.5:LRA=11";
}

ToolCommand push_args(ToolCommand command, std::vector<std::string> args) {
    for (std::string& arg : args) command.args.push_back(std::move(arg));
    return command;
}

std::string ffmpeg_path_arg(std::string_view path) {
    if (path.starts_with('/')) return std::string(path);
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    // The working folder cannot be named once it was deleted; the "file:"
    // prefix still makes ffmpeg open the path as a local file.
    if (ec) return "file:" + std::string(path);
    // A relative "-x.wav" with working folder /work becomes "/work/-x.wav", which ffmpeg can no
    // longer take for an option.
    return (cwd / std::filesystem::path(path)).native();
}

}  // namespace qa
