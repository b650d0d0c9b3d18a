/*
 * Checks the helpers that build ffmpeg command lines: the command with its shared leading
 * arguments, codec arguments chosen by extension, decimal text for seconds and filter values, and
 * how paths are rewritten so that ffmpeg reads them as local files. Each test calls a helper
 * directly, mostly over a table of cases, and compares exact strings or vectors, so no ffmpeg is
 * run.
 */
#include "jobs/ffmpeg_args.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace qa {
namespace {

using Args = std::vector<std::string>;

// Every command starts with these: overwrite output, never read stdin, log errors only, write
// key=value progress to stdout, and drop the stats line.
const Args COMMON = {"-y", "-nostdin", "-loglevel", "error", "-progress", "pipe:1", "-nostats"};

TEST(FfmpegArgs, MissingFfmpegGivesTheReinstallMessage) {
    auto command = ffmpeg_command(std::nullopt);
    ASSERT_FALSE(command.ok());
    EXPECT_EQ(command.error(), "ffmpeg is missing from the app. Reinstall Quellotone Audio.");
}

TEST(FfmpegArgs, CommandStartsWithTheCommonArgumentsBeforeStepArguments) {
    auto command = ffmpeg_command("/opt/q a/ffmpeg");
    ASSERT_TRUE(command.ok()) << command.error();
    EXPECT_EQ(command->program, "/opt/q a/ffmpeg");
    EXPECT_EQ(command->args, COMMON);

    // push_args appends after whatever is already there and keeps the program, so the step
    // arguments always follow COMMON.
    ToolCommand step = push_args(*command, {"-i", "in.wav"});
    step = push_args(std::move(step), codec_args("mp3", std::nullopt));
    step = push_args(std::move(step), {"out.mp3"});
    Args expected = COMMON;
    expected.insert(expected.end(), {"-i", "in.wav", "-c:a", "libmp3lame", "-b:a", "192k", "out.mp3"});
    EXPECT_EQ(step.program, "/opt/q a/ffmpeg");
    EXPECT_EQ(step.args, expected);
}

TEST(FfmpegArgs, CodecArgumentsFollowTheExtension) {
    struct Case {
        const char* extension;
        std::optional<std::string> bitrate;
        Args expected;
    };
    // Lossy extensions take the bitrate or 192k, and an empty bitrate is passed through as is;
    // mka, wv, flac and wav ignore the bitrate; matching is exact and case-sensitive, so "MP3" and
    // "mp3 " get nothing.
    const Case cases[] = {
        {"mp3", "320k", {"-c:a", "libmp3lame", "-b:a", "320k"}},
        {"mp3", std::nullopt, {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"mp3", "", {"-c:a", "libmp3lame", "-b:a", ""}},
        {"m4a", std::nullopt, {"-c:a", "aac", "-b:a", "192k"}},
        {"aac", "128k", {"-c:a", "aac", "-b:a", "128k"}},
        {"ogg", std::nullopt, {"-c:a", "libvorbis", "-b:a", "192k"}},
        {"oga", std::nullopt, {"-c:a", "libvorbis", "-b:a", "192k"}},
        {"opus", "64k", {"-c:a", "libopus", "-b:a", "64k"}},
        {"wma", std::nullopt, {"-c:a", "wmav2", "-b:a", "192k"}},
        {"ac3", std::nullopt, {"-c:a", "ac3", "-b:a", "192k"}},
        {"mp2", std::nullopt, {"-c:a", "mp2", "-b:a", "192k"}},
        {"mka", "320k", {"-c:a", "flac"}},
        {"wv", "320k", {"-frame_size", "4096"}},
        {"flac", "320k", {}},
        {"wav", std::nullopt, {}},
        {"MP3", "320k", {}},
        {"mp3 ", std::nullopt, {}},
        {"", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(codec_args(c.extension, c.bitrate), c.expected);
    }
}

TEST(FfmpegArgs, SecondsAreShortestPositionalDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // The shortest digits that read back to the same double, always written positionally: 1e-7
    // gives 0.0000001, 1e21 is written in full, 0.1 + 0.2 shows its round-trip digits, and
    // non-finite values are spelled NaN and inf.
    const Case cases[] = {
        {5, "5"},
        {0.25, "0.25"},
        {90.5, "90.5"},
        {10, "10"},
        {0, "0"},
        {-0.0, "-0"},
        {-16, "-16"},
        {1.5, "1.5"},
        {12.34, "12.34"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-7, "0.0000001"},
        {1e21, "1000000000000000000000"},
        {1e23, "100000000000000000000000"},
        {123456789012.5, "123456789012.5"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_seconds(c.value), c.text);
    }
}

TEST(FfmpegArgs, EnhanceFilterWritesTheTargetLikeSeconds) {
    // The loudness target goes through the same number formatting, so -1e-7 is written as
    // -0.0000001 rather than in exponent form.
    EXPECT_EQ(enhance_filter(-16), "highpass=f=80,loudnorm=I=-16:TP=-1.5:LRA=11");
    EXPECT_EQ(enhance_filter(-14.5), "highpass=f=80,loudnorm=I=-14.5:TP=-1.5:LRA=11");
    EXPECT_EQ(enhance_filter(-1e-7), "highpass=f=80,loudnorm=I=-0.0000001:TP=-1.5:LRA=11");
}

TEST(FfmpegArgs, RelativePathsBecomeAbsoluteSoFfmpegReadsLocalFiles) {
    const std::string cwd = std::filesystem::current_path().native();
    // When the working folder is the root, the prefix stays "/" so that no double slash appears.
    const std::string prefix = cwd == "/" ? "/" : cwd + "/";
    // Any path that does not start with "/" gets the working folder in front, so "pipe:1", URLs,
    // "-" and "-x.wav" become plain local paths rather than protocols or options.
    for (const char* path : {"a:b.wav", "pipe:1", "http://host/x.mp3", "-x.wav", "-", "out/song.wav"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ffmpeg_path_arg(path), prefix + path);
    }
    for (const char* path : {"/tmp/a:b.wav", "/-x.wav", "/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ffmpeg_path_arg(path), path);
    }
}

TEST(FfmpegArgs, RelativePathInADeletedWorkingFolderUsesTheFileProtocol) {
    const auto home = std::filesystem::current_path();
    std::string folder = (std::filesystem::temp_directory_path() / "qa-ffmpeg-cwd-XXXXXX").native();
    // mkdtemp replaces the XXXXXX in place, which is why folder is passed as writable data.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    std::filesystem::current_path(folder);
    // Removing the current folder means the working folder can no longer be resolved, so the
    // helper falls back to a "file:" prefix on the relative path.
    std::filesystem::remove(folder);
    const std::string arg = ffmpeg_path_arg("a:b.wav");
    // Restored before the check so that a failing expectation does not leave the test process
    // inside a deleted folder.
    std::filesystem::current_path(home);
    EXPECT_EQ(arg, "file:a:b.wav");
}

}  // namespace
}  // namespace qa
