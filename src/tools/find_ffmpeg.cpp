/*
 * Locates an ffmpeg executable by checking, in order, the sidecar in the executable's folder, a
 * fixed list of paths and each PATH folder. The first candidate that exists and is not a directory
 * wins. find_ffmpeg fills an FfmpegSearch from the running process and delegates to
 * find_ffmpeg_in, which any caller can drive with a made-up environment. PATH is split by the
 * platform's rule, chosen at compile time.
 */
#include "tools/find_ffmpeg.h"

#include <cstdlib>
#include <system_error>

#include "shell/json_text.h"
#include "shell/process/process_facility.h"

namespace qa {

namespace {

// Links are followed; an entry that cannot be looked at is a miss.
bool is_file(const std::filesystem::path& candidate) {
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing, so an unreadable
    // entry is simply a miss.
    const auto status = std::filesystem::status(candidate, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

std::optional<std::string> find_ffmpeg_in(const FfmpegSearch& search) {
    auto found = [](const std::filesystem::path& p) -> std::optional<std::string> {
        if (!is_file(p)) return std::nullopt;
        return lossy_utf8(p.string());
    };
    if (search.exe_folder) {
        // The sidecar is looked for under its shipped name, while PATH folders are searched for
        // plain "ffmpeg".
        if (auto hit = found(*search.exe_folder / program_file_name(FFMPEG_SIDECAR))) return hit;
    }
    for (std::string_view candidate : search.fixed_candidates) {
        if (auto hit = found(std::filesystem::path(candidate))) return hit;
    }
    // Without PATH only the sidecar and the fixed candidates are tried.
    if (!search.path_variable) return std::nullopt;
    const std::string program = program_file_name("ffmpeg");
    for (const std::string& folder : split_path_list(*search.path_variable)) {
        if (auto hit = found(std::filesystem::path(folder) / program)) return hit;
    }
    return std::nullopt;
}

std::optional<std::string> find_ffmpeg() {
    FfmpegSearch search;
    if (auto folder = current_executable_folder()) search.exe_folder = std::move(*folder);
    if (const char* path = std::getenv("PATH")) search.path_variable = path;
    return find_ffmpeg_in(search);
}

std::vector<std::string> split_windows_path_list(std::string_view value) {
    // Starts with one empty entry, so an empty value yields one empty folder and "a;;b" yields
    // "a", "", "b".
    std::vector<std::string> folders(1);
    bool quoted = false;
    for (char c : value) {
        // A quote only toggles quoting and is never copied: "\"a;b\";c" yields "a;b" and "c".
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            folders.emplace_back();
        else
            folders.back() += c;
    }
    return folders;
}

std::vector<std::string> split_posix_path_list(std::string_view value) {
    std::vector<std::string> folders;
    while (!value.empty()) {
        const std::size_t colon = value.find(':');
        std::string_view folder = value.substr(0, colon);
        // Example: "/bin::/usr/bin:" yields just "/bin" and "/usr/bin".
        if (!folder.empty()) folders.emplace_back(folder);
        // No colon left means this was the last entry.
        if (colon == std::string_view::npos) break;
        value.remove_prefix(colon + 1);
    }
    return folders;
}

std::vector<std::string> split_path_list(std::string_view value) {
#ifdef _WIN32
    return split_windows_path_list(value);
#else
    return split_posix_path_list(value);
#endif
}

}  // namespace qa
