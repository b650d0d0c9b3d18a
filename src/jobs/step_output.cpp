/*
 * Turns a child's raw output lines into progress percentages and a failure message. run_step feeds
 * each stdout and stderr line to one StepOutput, which trims it, turns ffmpeg's out_time_us into
 * whole percentages reported only on change, and keeps the last FAILURE_LINES lines of each stream
 * for failure_text.
 */
#include "jobs/step_output.h"

#include <charconv>
#include <cmath>

#include "shell/json_text.h"

namespace qa {

namespace {

// Length of the White_Space character that text starts with, or 0.
std::size_t leading_space(std::string_view t) {
    if (t.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(t[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    static constexpr std::string_view wide[] = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
        "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    for (std::string_view w : wide)
        if (t.starts_with(w)) return w.size();
    if (t.starts_with("\xE2\x80") && t.size() >= 3) {
        unsigned char d = static_cast<unsigned char>(t[2]);
        if (d >= 0x80 && d <= 0x8A) return 3;  // U+2000..U+200A
    }
    return 0;
}

// Tries the last 1, 2 and 3 bytes and accepts n only when that suffix is exactly one white-space
// character of n bytes, so a trailing multi-byte character is recognised from its first byte.
std::size_t trailing_space(std::string_view t) {
    for (std::size_t n = 1; n <= 3 && n <= t.size(); ++n)
        if (leading_space(t.substr(t.size() - n)) == n) return n;
    return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (std::size_t n = leading_space(text)) text.remove_prefix(n);
    while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

std::optional<double> progress_percent(std::string_view value, double expected_seconds) {
    double v = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // Rejects an empty value, trailing text such as "12x", and NaN; an infinite value passes and
    // clamps to 100.
    if (ec != std::errc() || end != value.data() + value.size() || std::isnan(v)) return std::nullopt;
    // Microseconds to seconds to percent: 30000000 over 60 expected seconds gives 50, and floor
    // then turns 49.9 into 49.
    double percent = v / 1'000'000.0 / expected_seconds * 100.0;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    return std::floor(percent);
}

void StepOutput::keep(std::deque<std::string>& lines, std::string line) {
    lines.push_back(std::move(line));
    if (lines.size() > FAILURE_LINES) lines.pop_front();
}

std::optional<double> StepOutput::stdout_line(std::string_view bytes) {
    const std::string text = lossy_utf8(bytes);
    const std::string_view line = trim_white_space(text);
    if (line.empty()) return std::nullopt;
    constexpr std::string_view key = "out_time_us=";
    if (line.starts_with(key)) {
        if (!expected_) return std::nullopt;
        auto percent = progress_percent(line.substr(key.size()), *expected_);
        // last_percent_ starts at -1, so the first 0 is reported and each repeat of the same value
        // is not.
        if (!percent || *percent == last_percent_) return std::nullopt;
        last_percent_ = *percent;
        return percent;
    }
    // The other keys of ffmpeg's progress report.
    if (line.find('=') != std::string_view::npos) return std::nullopt;
    // Kept only when non-empty and without "=", so failure_text never shows progress keys.
    keep(output_lines_, std::string(line));
    return std::nullopt;
}

void StepOutput::stderr_line(std::string_view bytes) {
    const std::string text = lossy_utf8(bytes);
    std::string line(trim_white_space(text));
    // Empty stderr lines are kept as lines but do not switch failure_text to the error output.
    error_text_seen_ |= !line.empty();
    keep(error_lines_, std::move(line));
}

void StepOutput::error_text(std::string text) {
    error_text_seen_ |= !text.empty();
    keep(error_lines_, std::move(text));
}

std::string StepOutput::failure_text() const {
    const auto& source = error_text_seen_ ? error_lines_ : output_lines_;
    std::string joined;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += source[i];
    }
    return std::string(trim_white_space(joined));
}

}  // namespace qa
