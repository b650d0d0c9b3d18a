#include "jobs/output_name.h"

#include <system_error>

namespace qa {

namespace {

constexpr std::string_view SEPARATORS[] = {"-", "_", " ", "."};

// UTF-8 forms of the Unicode White_Space characters beyond ASCII.
constexpr std::string_view WIDE_SPACES[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Byte length of the white-space character at the start of s, or 0.
std::size_t white_space_length(std::string_view s) {
    unsigned char c = static_cast<unsigned char>(s.front());
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    for (std::string_view w : WIDE_SPACES)
        if (s.starts_with(w)) return w.size();
    return 0;
}

// Empty once white space is trimmed from both ends.
bool is_blank(std::string_view s) {
    while (!s.empty()) {
        std::size_t n = white_space_length(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

std::string_view chosen_pattern(std::string_view pattern) { return is_blank(pattern) ? DEFAULT_PATTERN : pattern; }

// Every non-overlapping occurrence, left to right; the inserted text is not
// searched again.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t hit; (hit = text.find(from, start)) != std::string_view::npos; start = hit + from.size()) {
        out.append(text.substr(start, hit - start));
        out.append(to);
    }
    out.append(text.substr(start));
    return out;
}

// "/", ":", "\" and the C0 and C1 controls become "-". A C1 control is the
// two bytes C2 80..C2 9F; C2 never continues another sequence, so a byte scan
// finds exactly these characters, and any invalid bytes pass through as they are.
std::string replace_forbidden(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == ':' || c == '\\' || c < 0x20 || c == 0x7F) {
            out += '-';
        } else if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            out += '-';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

// lstat, not stat: a dangling symbolic link is taken too, since ffmpeg's -y
// would write through it. Metadata that cannot be read counts as free.
bool is_taken(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::filesystem::path in_folder(const std::filesystem::path& folder, const std::string& name,
                                std::string_view extension) {
    return folder / (name + "." + std::string(extension));
}

}  // namespace

std::string part_word(std::uint64_t part) { return std::string(TOOL_WORDS.split) + std::to_string(part); }

std::string split_part_pattern(std::string_view pattern) {
    std::string chosen(chosen_pattern(pattern));
    if (chosen.find("{n}") == std::string::npos && chosen.find("{tool}") == std::string::npos) chosen += "-{n}";
    return chosen;
}

std::string render_name_pattern(std::string_view pattern, std::string_view stem, std::string_view tool_word,
                                std::optional<std::uint64_t> number) {
    std::string name(pattern);
    auto drop = [&name](std::string_view token) {
        for (std::string_view sep : SEPARATORS) {
            name = replace_all(name, std::string(sep) + std::string(token), "");
            name = replace_all(name, std::string(token) + std::string(sep), "");
        }
    };
    if (tool_word.empty()) drop("{tool}");
    if (!number) drop("{n}");

    name = replace_all(name, "{name}", stem);
    name = replace_all(name, "{tool}", tool_word);
    name = replace_all(name, "{n}", number ? std::to_string(*number) : std::string());
    name = replace_forbidden(name);
    return is_blank(name) ? std::string(stem) : name;
}

std::filesystem::path build_output_path(const std::filesystem::path& output_dir, std::string_view pattern,
                                        std::string_view stem, std::string_view tool_word,
                                        std::optional<std::uint64_t> number, std::string_view extension) {
    std::string_view chosen = chosen_pattern(pattern);
    if (!number && chosen.find("{n}") != std::string_view::npos) {
        for (std::uint64_t n = 1;; ++n) {
            auto path = in_folder(output_dir, render_name_pattern(chosen, stem, tool_word, n), extension);
            if (!is_taken(path)) return path;
        }
    }
    std::string name = render_name_pattern(chosen, stem, tool_word, number);
    auto path = in_folder(output_dir, name, extension);
    for (std::uint64_t k = 2; is_taken(path); ++k) path = in_folder(output_dir, name + "-" + std::to_string(k), extension);
    return path;
}

}  // namespace qa
