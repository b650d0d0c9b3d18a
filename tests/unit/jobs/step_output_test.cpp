/*
 * Tests for StepOutput and progress_percent. stdout_line turns an out_time_us value into a whole
 * percentage of the expected length and returns it only when that percentage changes. Other stdout
 * lines are kept for failure_text, except progress keys and blank lines; stderr_line and
 * error_text feed the error side. failure_text returns the last twenty error lines when any error
 * line was non-blank, and otherwise the last twenty output lines.
 */
#include "jobs/step_output.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qa {
namespace {

// The percentages a run of standard-output lines makes the step report.
std::vector<double> reported(StepOutput& output, const std::vector<std::string>& lines) {
    // Only the returned values are collected, so an unchanged or unreadable progress line leaves
    // no entry.
    std::vector<double> out;
    for (const auto& line : lines)
        if (auto p = output.stdout_line(line)) out.push_back(*p);
    return out;
}

TEST(StepOutput, ReportsWholePercentagesOnlyWhenTheyChange) {
    StepOutput output(30.0);
    // The step's own first event already said 0; a first progress line of 0
    // still reports, since nothing was reported from a line yet.
    EXPECT_EQ(reported(output, {"out_time_us=0", "out_time_us=0", "out_time_us=N/A", "out_time_us=",
                                "out_time_us=7500000", "out_time_us=7799999", "out_time_us=-2000000",
                                "out_time_us=31000000", "out_time_us=99000000", "  out_time_us=1.5e7\r",
                                "out_time_us=3000000.5", "out_time_us=12abc"}),
              (std::vector<double>{0, 25, 0, 100, 50, 10}));
}

TEST(StepOutput, ComputesThePercentageOfTheExpectedLength) {
    // The percentage is floored, not rounded: 29999999 gives 99 and 1 s of 3 gives 33. Negative
    // values clamp to 0, values past the length clamp to 100, and exponent notation is accepted
    // but hex is not.
    struct Case {
        const char* value;
        double expected_seconds;
        std::optional<double> percent;
    } cases[] = {
        {"7500000", 30, 25},    {"29999999", 30, 99}, {"30000000", 30, 100}, {"45000000", 30, 100},
        {"-1", 30, 0},          {"1000000", 3, 33},   {"2e6", 4, 50},        {"N/A", 30, std::nullopt},
        {"", 30, std::nullopt}, {"0x10", 30, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(progress_percent(c.value, c.expected_seconds), c.percent) << c.value;
}

// Without an expected length, progress lines yield no percentage and are still dropped from the
// kept output, so the failure text stays empty.
TEST(StepOutput, IgnoresProgressWithoutAnExpectedLength) {
    StepOutput output(std::nullopt);
    EXPECT_TRUE(reported(output, {"out_time_us=0", "out_time_us=5000000", "out_time_us=N/A"}).empty());
    EXPECT_EQ(output.failure_text(), "");
}

// frame, progress, speed, bitrate and out_time_us keys are all dropped, blank lines are dropped,
// and "second " loses its trailing space.
TEST(StepOutput, KeepsNoProgressKeysAmongTheOutputLines) {
    StepOutput output(10.0);
    for (const char* line : {"frame=1", "progress=continue", "speed=1.5x", "first", "", "   ", "bitrate= 128.0kbits/s",
                             "out_time_us=1000000", "second ", "progress=end"})
        (void)output.stdout_line(line);
    EXPECT_EQ(output.failure_text(), "first\nsecond");
}

// Of 25 error lines only 6 to 25 remain; the stdout line is not used because the error output is
// non-blank.
TEST(StepOutput, FailureTextIsTheLastTwentyErrorLines) {
    StepOutput output(std::nullopt);
    (void)output.stdout_line("an output line");
    for (int i = 1; i <= 25; ++i) output.stderr_line("error " + std::to_string(i));
    std::string expected;
    for (int i = 6; i <= 25; ++i) expected += (i > 6 ? "\n" : "") + ("error " + std::to_string(i));
    EXPECT_EQ(output.failure_text(), expected);
}

TEST(StepOutput, ChoosesTheSourceOfTheFailureText) {
    // Blank lines alone never make stderr the source; once one line is non-blank, blank lines at
    // the ends are trimmed but interior ones are kept. Each line is trimmed of whitespace,
    // including Unicode spaces, and invalid UTF-8 bytes are replaced with the replacement
    // character.
    struct Case {
        const char* name;
        std::vector<std::string> out, err;
        std::vector<std::string> error_texts;
        std::string text;
    } cases[] = {
        {"no line at all", {}, {}, {}, ""},
        {"only empty error lines", {"out 1", "out 2"}, {"", "  ", ""}, {}, "out 1\nout 2"},
        {"empty lines around one error", {"out"}, {"", "boom", ""}, {}, "boom"},
        {"empty lines inside the errors", {}, {"a", "", "b"}, {}, "a\n\nb"},
        {"an error text of the child's follower", {"out"}, {}, {"Bad file descriptor (os error 9)"},
         "Bad file descriptor (os error 9)"},
        {"error lines are trimmed", {}, {"\t  disk full \r"}, {}, "disk full"},
        {"Unicode spaces are trimmed", {}, {"\xC2\xA0\xE2\x80\x83no room\xE3\x80\x80"}, {}, "no room"},
        {"invalid bytes become U+FFFD", {}, {"bad \xFF byte"}, {}, "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) {
        StepOutput output(std::nullopt);
        for (const auto& l : c.out) (void)output.stdout_line(l);
        for (const auto& l : c.err) output.stderr_line(l);
        for (const auto& t : c.error_texts) output.error_text(t);
        EXPECT_EQ(output.failure_text(), c.text) << c.name;
    }
}

TEST(StepOutput, FallsBackToTheLastTwentyOutputLines) {
    StepOutput output(std::nullopt);
    for (int i = 1; i <= 30; ++i) (void)output.stdout_line("line " + std::to_string(i));
    output.stderr_line("");
    std::string expected;
    for (int i = 11; i <= 30; ++i) expected += (i > 11 ? "\n" : "") + ("line " + std::to_string(i));
    EXPECT_EQ(output.failure_text(), expected);
}

TEST(StepOutput, AnErrorLineLongAgoStillMakesTheErrorOutputTheSource) {
    // Only the last 20 error lines are kept, all empty here; the error output
    // still counts as the source because one of its lines was not empty.
    StepOutput output(std::nullopt);
    (void)output.stdout_line("from stdout");
    output.stderr_line("early error");
    for (int i = 0; i < 25; ++i) output.stderr_line("");
    EXPECT_EQ(output.failure_text(), "");
}

}  // namespace
}  // namespace qa
