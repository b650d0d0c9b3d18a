/*
 * Parses a single bytes Range header against a known file size into a whole, part or unsatisfiable
 * request, and formats the matching Content-Range values. Any malformed piece yields the default
 * whole-file request rather than an error. Every Part that parse_range returns has a length of at
 * least one.
 */
#include "shell/range.h"

#include <charconv>
#include <optional>

namespace qa {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Only digits, and no overflow.
std::optional<std::uint64_t> number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing text such as "12x" stops from_chars early and is refused, as is a sign; a value
    // above the uint64 range sets ec.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

bool unit_is_bytes(std::string_view unit) {
    constexpr std::string_view bytes = "bytes";
    if (unit.size() != bytes.size()) return false;
    // OR-ing 0x20 folds ASCII upper case to lower, so "Bytes" and "BYTES" match.
    for (std::size_t i = 0; i < unit.size(); ++i)
        if ((unit[i] | 0x20) != bytes[i]) return false;
    return true;
}

std::string text(std::uint64_t v) {
    // 24 bytes hold the 20 digits of the largest uint64 value; ptr marks where the digits end.
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

RangeRequest parse_range(std::string_view header, std::uint64_t size) {
    header = trim(header);
    const std::size_t eq = header.find('=');
    // No '=' or a unit other than bytes asks for the whole file.
    if (eq == std::string_view::npos || !unit_is_bytes(trim(header.substr(0, eq)))) return {};
    const std::string_view spec = trim(header.substr(eq + 1));
    // Several ranges are not served; the whole file is sent instead.
    if (spec.find(',') != std::string_view::npos) return {};
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return {};
    const std::string_view first = trim(spec.substr(0, dash)), last = trim(spec.substr(dash + 1));

    if (first.empty()) {
        // The last n bytes; a suffix longer than the file is the whole file.
        auto n = number(last);
        if (!n) return {};
        // A zero-length suffix or an empty file leaves no bytes to serve.
        if (*n == 0 || size == 0) return {RangeRequest::Unsatisfiable, {}};
        // Example: size 1000 and "bytes=-300" give start 700, length 300; "-5000" gives start 0,
        // length 1000.
        const std::uint64_t length = *n < size ? *n : size;
        return {RangeRequest::Part, {size - length, length}};
    }
    auto start = number(first);
    if (!start) return {};
    // The open end defaults to the last byte; on an empty file 0 is a placeholder, since the start
    // check below then refuses.
    std::uint64_t end = size == 0 ? 0 : size - 1;
    if (!last.empty()) {
        auto e = number(last);
        // A reversed range such as "9-3" is malformed and gets the whole file, not a refusal.
        if (!e || *e < *start) return {};
        // An end past the file is clamped: size 1000 and "bytes=500-5000" give 500 to 999, length
        // 500.
        if (*e < end) end = *e;
    }
    // Example: "bytes=2000-" on 1000 bytes is unsatisfiable.
    if (*start >= size) return {RangeRequest::Unsatisfiable, {}};
    return {RangeRequest::Part, {*start, end - *start + 1}};
}

std::string content_range(ByteRange range, std::uint64_t size) {
    // The end written is inclusive: start + length - 1.
    return "bytes " + text(range.start) + "-" + text(range.start + range.length - 1) + "/" + text(size);
}

std::string unsatisfied_range(std::uint64_t size) { return "bytes */" + text(size); }

}  // namespace qa
