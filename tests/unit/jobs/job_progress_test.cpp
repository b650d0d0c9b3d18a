/*
 * Checks job_progress_json, which builds a JSON object with the keys id, step and percent in that
 * order, and emit_job_progress, which sends that text as a "job-progress" event to a FakeApp. A
 * missing, NaN or infinite percent is written as null, and finite values keep one decimal place.
 * Strings escape quotes, backslashes and control characters below 0x20, but leave '/', DEL and
 * UTF-8 bytes as they are.
 */
#include "jobs/job_progress.h"

#include <gtest/gtest.h>

#include <limits>

#include "fake_app.h"

namespace qa {
namespace {

TEST(JobProgress, WritesIdStepAndPercentInThatOrder) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> percent;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {42.0, "42.0"},
        {100.0, "100.0"},
        {std::nullopt, "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(job_progress_json("f1", "Converting", c.percent),
                  std::string(R"({"id":"f1","step":"Converting","percent":)") + c.text + "}");
    }
}

TEST(JobProgress, EscapesOnlyQuotesBackslashesAndControlCharacters) {
    const std::string raw = std::string("a\"b\\c/\x01\b\t\n\f\r\x1f\x7f\xC3\xA9", 16);
    // The literal is split so that DEL and the UTF-8 bytes are real bytes rather than raw-string
    // text, showing they pass through unchanged.
    const std::string escaped = R"(a\"b\\c/\u0001\b\t\n\f\r\u001f)" "\x7f\xC3\xA9";
    EXPECT_EQ(job_progress_json(raw, raw, std::nullopt),
              R"({"id":")" + escaped + R"(","step":")" + escaped + R"(","percent":null})");
    EXPECT_EQ(job_progress_json(std::string("nul\0", 4), "", 7.0), R"({"id":"nul\u0000","step":"","percent":7.0})");
}

TEST(JobProgress, EmitsTheJobProgressEvent) {
    testing::FakeApp app;
    emit_job_progress(app, "id\"1", "Saving", std::nullopt);
    ASSERT_EQ(app.events().size(), 1u);
    EXPECT_EQ(app.events()[0].first, "job-progress");
    EXPECT_EQ(app.events()[0].second, R"({"id":"id\"1","step":"Saving","percent":null})");
}

}  // namespace
}  // namespace qa
