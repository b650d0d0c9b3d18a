// The pieces of every ffmpeg command a job runs: the leading arguments, the
// encoder arguments of an output type, and the text of numbers and paths.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace qa {

// A program and its arguments, ready for the step runner to spawn.
struct ToolCommand {
    std::string program;
    std::vector<std::string> args;
};

// Overwrite the output, never read stdin, print only errors, report progress
// as key=value lines on stdout (the out_time_us= lines), no statistics line.
inline constexpr std::array<std::string_view, 7> FFMPEG_COMMON_ARGS = {
    "-y", "-nostdin", "-loglevel", "error", "-progress", "pipe:1", "-nostats",
};

inline constexpr std::string_view DEFAULT_BITRATE = "192k";

inline constexpr std::string_view FFMPEG_MISSING = "ffmpeg is missing from the app. Reinstall Quellotone Audio.";

// The ffmpeg program found by find_ffmpeg with FFMPEG_COMMON_ARGS, or
// FFMPEG_MISSING when none was found.
Result<ToolCommand> ffmpeg_command(const std::optional<std::string>& ffmpeg);

// Encoder arguments for a lower-case extension, compared byte for byte; lossy
// types get "-b:a" with the bitrate (DEFAULT_BITRATE when none). Other
// extensions give nothing and ffmpeg picks its default encoder.
std::vector<std::string> codec_args(std::string_view extension, const std::optional<std::string>& bitrate);

// Shortest round-trip digits, never an exponent, no fraction for a whole value:
// 10 -> "10", 1.5 -> "1.5", -0.0 -> "-0", 1e-7 -> "0.0000001".
std::string format_seconds(double value);

// The -af argument of the Enhance step for a loudness target in LUFS.
std::string enhance_filter(double target_lufs);

// Appends the arguments in order, consuming them.
ToolCommand push_args(ToolCommand command, std::vector<std::string> args);

// A file path as ffmpeg must receive it to read it as a local file. ffmpeg
// takes a leading "name:" as a protocol (pipe:, http:) and a leading "-" as an
// option, so a relative path is made absolute; absolute paths pass unchanged.
std::string ffmpeg_path_arg(std::string_view path);

}  // namespace qa
