/*
 * Parses semantic version text by peeling from the right. Build metadata comes after the first
 * '+', then the pre-release after the first '-' in what remains, then exactly three dot-separated
 * numbers. Identifier parts must be non-empty and hold only alphanumerics and '-'.
 */
#include "lib/semver.h"

#include <charconv>
#include <cctype>
#include <vector>

namespace qa {

namespace {

// "0" passes, while "01" and "" fail; from_chars must consume the whole text, so "1a" fails, and a
// value past uint64 returns an error.
bool parse_number(std::string_view s, std::uint64_t& out) {
    if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool valid_identifiers(std::string_view s) {
    if (s.empty()) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = s.find('.', start);
        std::string_view part = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
        if (part.empty()) return false;
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = s.find('.', start);
        out.push_back(s.substr(start, dot == s.npos ? s.npos : dot - start));
        if (dot == s.npos) return out;
        start = dot + 1;
    }
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    std::string_view rest = text;
    // Splitting at '+' first keeps a '-' inside the build as build metadata: "1.0.0+a-b" gives
    // build "a-b" and no pre-release.
    if (auto plus = rest.find('+'); plus != rest.npos) {
        v.build = std::string(rest.substr(plus + 1));
        if (!valid_identifiers(v.build)) return fail("invalid build metadata in version " + std::string(text));
        rest = rest.substr(0, plus);
    }
    // The first '-' splits, so "1.0.0-x-y" has pre-release "x-y".
    if (auto dash = rest.find('-'); dash != rest.npos) {
        v.pre = std::string(rest.substr(dash + 1));
        if (!valid_identifiers(v.pre)) return fail("invalid pre-release in version " + std::string(text));
        rest = rest.substr(0, dash);
    }
    // split_dots keeps empty parts, so "1..2" yields three parts whose empty middle parse_number
    // rejects.
    auto parts = split_dots(rest);
    if (parts.size() != 3 || !parse_number(parts[0], v.major) || !parse_number(parts[1], v.minor) ||
        !parse_number(parts[2], v.patch))
        return fail("invalid version " + std::string(text));
    return v;
}

}  // namespace qa
