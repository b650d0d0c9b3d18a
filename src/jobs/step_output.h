// What a step keeps of its child's output: the percentage it reports, and the
// last lines for a failure message. Only the last 20 lines of each kind are
// kept, so a chatty child cannot grow memory without bound.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace qa {

inline constexpr std::size_t FAILURE_LINES = 20;

// The whole percentage of an "out_time_us=" value for a step that writes
// expected_seconds of audio, clamped to 0..100; none when it does not parse.
std::optional<double> progress_percent(std::string_view out_time_us, double expected_seconds);

class StepOutput {
public:
    explicit StepOutput(std::optional<double> expected_seconds) : expected_(expected_seconds) {}

    // A standard-output line; answers a percentage when it changed.
    std::optional<double> stdout_line(std::string_view bytes);
    void stderr_line(std::string_view bytes);
    void error_text(std::string text);

    // The last lines of the error output when one of its lines is not empty,
    // else of the kept standard output, joined by "\n" and trimmed.
    std::string failure_text() const;

private:
    void keep(std::deque<std::string>& lines, std::string line);

    std::optional<double> expected_;
    double last_percent_ = -1;
    std::deque<std::string> error_lines_, output_lines_;
    bool error_text_seen_ = false;
};

// Trims Unicode White_Space from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

}  // namespace qa
