// Names of a job's output files: the user's pattern filled with the input's
// stem, the tool's word and a number, moved on while the name is taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qa {

// Used when the pattern is absent, empty or white space only.
inline constexpr std::string_view DEFAULT_PATTERN = "{name}-{tool}";

// The "{tool}" word of each tool. A Split part's word is `split` followed by
// the part's number (part_word).
struct ToolWords {
    std::string_view denoise;
    std::string_view enhance;
    std::string_view cut;
    std::string_view split;
    std::string_view convert;
};
inline constexpr ToolWords TOOL_WORDS{"clean", "enhanced", "cut", "part", ""};

// "part1", "part2", ...
std::string part_word(std::uint64_t part);

// The pattern a Split job names all its parts with: the chosen pattern, with
// "-{n}" appended when it holds neither "{n}" nor "{tool}".
std::string split_part_pattern(std::string_view pattern);

// The file name without extension: tokens that stay empty are dropped with one
// separator next to them, "{name}", "{tool}" and "{n}" are filled in that
// order, characters a name may not hold become "-", and a blank result gives
// the stem.
std::string render_name_pattern(std::string_view pattern, std::string_view stem, std::string_view tool_word,
                                std::optional<std::uint64_t> number);

// A path in output_dir that was free when chosen. Without an explicit number a
// pattern with "{n}" takes the first free n from 1; any other name gets the
// first free suffix "-2", "-3", ... . The extension is given without its dot.
// Only metadata is queried; nothing is created.
std::filesystem::path build_output_path(const std::filesystem::path& output_dir, std::string_view pattern,
                                        std::string_view stem, std::string_view tool_word,
                                        std::optional<std::uint64_t> number, std::string_view extension);

}  // namespace qa
