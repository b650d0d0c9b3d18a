// Where the ffmpeg program that every ffmpeg run uses is found.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qa {

// The ffmpeg sidecar shipped next to the executable.
inline constexpr std::string_view FFMPEG_SIDECAR = "quellotone-ffmpeg";

// Tried after the sidecar, exactly as written, on every platform.
inline constexpr std::array<std::string_view, 3> FFMPEG_FIXED_CANDIDATES = {"/opt/homebrew/bin/ffmpeg",
                                                                            "/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg"};

// The environment the search looks at.
struct FfmpegSearch {
    std::optional<std::filesystem::path> exe_folder;  // none when it cannot be known
    std::span<const std::string_view> fixed_candidates = FFMPEG_FIXED_CANDIDATES;
    std::optional<std::string> path_variable;  // the value of PATH; none when unset
};

// The first candidate that is a file (links followed, folders refused), as
// text: the sidecar in the executable's folder, the fixed candidates, then
// "ffmpeg" in each PATH folder in order. Nothing is cached.
std::optional<std::string> find_ffmpeg_in(const FfmpegSearch& search);

// find_ffmpeg_in with the running executable's folder and this process's PATH.
std::optional<std::string> find_ffmpeg();

// Windows' rule for PATH: split at each ';' outside double quotes, the quotes
// themselves dropped. Empty entries are kept.
std::vector<std::string> split_windows_path_list(std::string_view value);

// The POSIX rule: split at each ':'; empty entries are skipped, so an empty
// entry never means the current folder.
std::vector<std::string> split_posix_path_list(std::string_view value);

// The rule of this platform.
std::vector<std::string> split_path_list(std::string_view value);

}  // namespace qa
