#include "tools/probe_duration.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "jobs/ffmpeg_args.h"
#include "shell/json_text.h"
#include "shell/process/child.h"

namespace qa {

namespace {

constexpr std::string_view LABEL = "Duration:";

// Unicode White_Space, UTF-8 encoded.
constexpr std::array<std::string_view, 25> WHITE_SPACE = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

// On valid UTF-8 only: there an encoding found at either end is a whole
// character.
std::string_view trim_start(std::string_view s) {
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (std::string_view w : WHITE_SPACE) {
            if (s.starts_with(w)) {
                s.remove_prefix(w.size());
                trimmed = true;
            }
        }
    }
    return s;
}

std::string_view trim(std::string_view s) {
    s = trim_start(s);
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (std::string_view w : WHITE_SPACE) {
            if (s.ends_with(w)) {
                s.remove_suffix(w.size());
                trimmed = true;
            }
        }
    }
    return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// For a number too far out for a double: whether it is too large (rather than
// too small), from its decimal order of magnitude. The text has passed
// decimal_number's check, so an 'e' has exponent digits after it.
bool too_large(std::string_view number) {
    long long order = 0;
    bool point = false, significant = false;
    std::size_t i = 0;
    for (; i < number.size() && (is_digit(number[i]) || number[i] == '.'); ++i) {
        if (number[i] == '.') {
            point = true;
        } else if (significant || number[i] != '0') {
            significant = true;
            if (!point) ++order;
        } else if (point) {
            --order;
        }
    }
    long long exponent = 0;
    bool negative_exponent = false;
    if (i < number.size()) {  // at 'e' or 'E'
        ++i;
        if (number[i] == '+' || number[i] == '-') negative_exponent = number[i++] == '-';
        for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000'000LL);
    }
    return order - 1 + (negative_exponent ? -exponent : exponent) > 0;
}

// A whole piece as a decimal number: an optional sign, digits with at most one
// point and at least one digit, an optional exponent; or inf, infinity or nan
// in any case. Nothing else, white space included.
std::optional<double> decimal_number(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
        negative = piece[0] == '-';
        piece.remove_prefix(1);
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (equals_ignoring_case(piece, "inf") || equals_ignoring_case(piece, "infinity")) return negative ? -inf : inf;
    if (equals_ignoring_case(piece, "nan")) return std::numeric_limits<double>::quiet_NaN();

    std::size_t i = 0, digits = 0;
    for (; i < piece.size() && is_digit(piece[i]); ++i) ++digits;
    if (i < piece.size() && piece[i] == '.')
        for (++i; i < piece.size() && is_digit(piece[i]); ++i) ++digits;
    if (digits == 0) return std::nullopt;
    if (i < piece.size() && (piece[i] == 'e' || piece[i] == 'E')) {
        ++i;
        if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) ++i;
        const std::size_t exponent_start = i;
        for (; i < piece.size() && is_digit(piece[i]); ++i) {
        }
        if (i == exponent_start) return std::nullopt;
    }
    if (i != piece.size()) return std::nullopt;

    double value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec == std::errc::result_out_of_range) value = too_large(piece) ? inf : 0.0;
    return negative ? -value : value;
}

Result<double> seconds_of(std::string_view duration_text) {
    std::vector<double> numbers;
    for (std::string_view rest = duration_text;;) {
        const std::size_t colon = rest.find(':');
        if (auto number = decimal_number(rest.substr(0, colon))) numbers.push_back(*number);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (numbers.size() != 3) return fail("Odd duration text: " + std::string(duration_text));
    return numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
}

}  // namespace

Result<double> duration_from_ffmpeg_log(std::string_view log) {
    const std::string text = lossy_utf8(log);
    // Lines end at '\n'; a '\r' before it is white space and trimmed below.
    for (std::string_view rest = text;;) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = trim_start(rest.substr(0, newline));
        if (line.starts_with(LABEL)) {
            line.remove_prefix(LABEL.size());
            line = trim(line.substr(0, line.find(LABEL)));
            return seconds_of(trim(line.substr(0, line.find(','))));
        }
        if (newline == std::string_view::npos) break;
        rest.remove_prefix(newline + 1);
    }
    return fail("Could not read the file length");
}

Result<double> probe_duration(const std::string& ffmpeg, const std::string& path) {
    // Built here rather than as a job step: the probe starts ffmpeg with the
    // default options.
    const Command command{ffmpeg,
                          {"-nostdin", "-hide_banner", "-i", ffmpeg_path_arg(path)},
                          StdioMode::Null,
                          StdioMode::Piped,
                          StdioMode::Piped};
    auto child = spawn_child(command);
    if (!child) return fail("ffmpeg failed to start: " + child.error());

    std::string log;
    std::optional<std::string> collect_error;
    while (auto event = child->events.next()) {
        if (const auto* line = std::get_if<StderrLine>(&*event)) {
            log += line->bytes;
            log += '\n';
        } else if (const auto* error = std::get_if<ErrorText>(&*event)) {
            if (!collect_error) collect_error = error->text;
        }
    }
    if (collect_error) return fail("ffmpeg failed to start: " + *collect_error);
    return duration_from_ffmpeg_log(log);
}

}  // namespace qa
