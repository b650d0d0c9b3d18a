/*
 * Tests duration_from_ffmpeg_log on hand-made logs and probe_duration against a real ffmpeg. The
 * parser takes the first line whose leading whitespace is followed by the label "Duration:". It
 * reads up to the comma or the next label, skips pieces that are not numbers and needs exactly
 * three numbers, read as hours, minutes and seconds. A missing label gives "Could not read the
 * file length", and bad text gives "Odd duration text:" followed by that text. The ProbeDuration
 * fixture makes real sine files with ffmpeg in a temporary folder.
 */
#include "tools/probe_duration.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "shell/process/child.h"

namespace qa {
namespace {

namespace fs = std::filesystem;

std::string log_with_duration(const std::string& text) {
    return "Input #0, wav, from 'take.wav':\n  Duration: " + text + ", bitrate: 1411 kb/s\n";
}

// Worked cases: "1e1:2.:3E-1" is 10*3600 + 2*60 + 0.3 = 36120.3. In "00:x:01:02" the "x" is
// skipped, leaving 0, 1 and 2, which is 62. Mantissas are read whole, so 400 zeros then "1e400"
// gives 1e-401 * 1e400 = 0.1. Overflow becomes infinity and underflow becomes zero rather than an
// error.
TEST(DurationFromFfmpegLog, ReadsHoursMinutesAndSeconds) {
    struct Case {
        std::string duration_text;
        double seconds;
    } cases[] = {
        {"00:03:25.47", 205.47},
        {"01:02:03.50", 3723.5},
        {"00:00:00.00", 0},
        {"00:x:01:02", 62},  // the piece that is no number is skipped
        {"+1:-0:.5", 3600.5},
        {"1e1:2.:3E-1", 36120.3},
        {"0:0:1e999", std::numeric_limits<double>::infinity()},
        {"0:0:1e-999", 0},
        {"0:0:0." + std::string(400, '0') + "1", 0},
        {"0:0:1" + std::string(400, '0'), std::numeric_limits<double>::infinity()},
        {"0:0:1" + std::string(400, '0') + "e-50", std::numeric_limits<double>::infinity()},
        {"0:0:0." + std::string(400, '0') + "1e400", 1e-1},
        {"0:0:INFINITY", std::numeric_limits<double>::infinity()},
        {"0:0:-Inf", -std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        auto seconds = duration_from_ffmpeg_log(log_with_duration(c.duration_text));
        ASSERT_TRUE(seconds.ok()) << c.duration_text << ": " << seconds.error();
        EXPECT_DOUBLE_EQ(*seconds, c.seconds) << c.duration_text;
    }
    // A bare "nan" is a number yielding NaN, unlike "nan(1)", which fails below.
    auto nan = duration_from_ffmpeg_log(log_with_duration("0:0:nan"));
    ASSERT_TRUE(nan.ok());
    EXPECT_TRUE(std::isnan(*nan));
}

// With non-numbers skipped, each of these leaves other than three numbers. For example, " 01" and
// "2 " carry spaces, leaving two numbers. A lowercase label is not found at all.
TEST(DurationFromFfmpegLog, FailsOnTextThatIsNotThreeNumbers) {
    struct Case {
        std::string log;
        const char* error;
    } cases[] = {
        {log_with_duration("N/A"), "Odd duration text: N/A"},
        {log_with_duration("1:2:3:4"), "Odd duration text: 1:2:3:4"},
        {log_with_duration("00: 01:02"), "Odd duration text: 00: 01:02"},  // " 01" is no number
        {log_with_duration("1:2 :3"), "Odd duration text: 1:2 :3"},
        {log_with_duration("0x1:2:3"), "Odd duration text: 0x1:2:3"},
        {log_with_duration("1:2:nan(1)"), "Odd duration text: 1:2:nan(1)"},
        {log_with_duration("1:.:3e"), "Odd duration text: 1:.:3e"},
        {"  Duration:\r\n", "Odd duration text: "},
        {"  Duration: \u00A01:2\u3000, start\n", "Odd duration text: 1:2"},           // Unicode white space
        {"  Duration: 1:2 Duration: 3, x\n", "Odd duration text: 1:2"},               // up to the next label
        {"  Duration: N/A\n  Duration: 00:00:01.00, x\n", "Odd duration text: N/A"},  // the first line decides
        {"x.wav: No such file or directory\n", "Could not read the file length"},
        {"", "Could not read the file length"},
        {"  duration: 00:00:01.00\n", "Could not read the file length"},
    };
    for (const auto& c : cases) {
        auto seconds = duration_from_ffmpeg_log(c.log);
        ASSERT_FALSE(seconds.ok()) << c.log;
        EXPECT_EQ(seconds.error(), c.error) << c.log;
    }
}

// Only the label at a line start after spaces or a tab counts. Text echoed from the file name or
// tags earlier on a line is ignored, and a final line without a newline still counts.
TEST(DurationFromFfmpegLog, OnlyALineThatStartsWithTheLabelCounts) {
    // ffmpeg echoes the input's name and its tags before its own line.
    const std::string log =
        "Input #0, wav, from '/music/Duration: 99999999:00:00, x.wav':\n"
        "  Metadata:\n"
        "    title           : Duration: 99999999:00:00, x\n"
        "  Duration: 00:00:02.50, bitrate: 705 kb/s\n"
        "Duration: 00:00:09.00, x";
    auto seconds = duration_from_ffmpeg_log(log);
    ASSERT_TRUE(seconds.ok()) << seconds.error();
    EXPECT_EQ(*seconds, 2.5);
    auto last_line = duration_from_ffmpeg_log("Input #0\n\tDuration: 00:00:09.00, x");
    ASSERT_TRUE(last_line.ok()) << last_line.error();
    EXPECT_EQ(*last_line, 9);
}

// With the real ffmpeg, on files made at test time.
class ProbeDuration : public ::testing::Test {
protected:
    // The same program makes the inputs and is probed.
    static constexpr const char* FFMPEG = QA_FFMPEG;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "probe-duration-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir); }

    // A 2.5 s sine, with extra ffmpeg arguments before the output.
    std::string make_sine(const std::string& name, std::vector<std::string> extra = {}) {
        // Standard input is null and both outputs are piped. The lavfi sine source yields exactly
        // 2.5 s, and error-only logging keeps the pipes quiet.
        Command command{FFMPEG,
                        {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2.5"},
                        StdioMode::Null,
                        StdioMode::Piped,
                        StdioMode::Piped};
        // Extra options go before the output path so that ffmpeg applies them to that output.
        command.args.insert(command.args.end(), extra.begin(), extra.end());
        const std::string out = (dir / name).string();
        command.args.push_back(out);
        auto child = spawn_child(command);
        // A spawn failure is recorded, but the path is still returned, so the caller's probe fails
        // visibly instead of the test stopping here.
        if (!child) {
            ADD_FAILURE() << child.error();
            return out;
        }
        std::optional<int> code;
        // Events are drained until none remain. code stays empty if no Terminated event arrives,
        // which fails the check below.
        while (auto event = child->events.next())
            if (auto* end = std::get_if<Terminated>(&*event)) code = end->code;
        EXPECT_EQ(code, 0) << "ffmpeg could not make " << name;
        return out;
    }

    fs::path dir;
};

TEST_F(ProbeDuration, ReadsTheLengthOfARealFile) {
    auto seconds = probe_duration(FFMPEG, make_sine("sine.wav"));
    ASSERT_TRUE(seconds.ok()) << seconds.error();
    EXPECT_EQ(*seconds, 2.5);
}

TEST_F(ProbeDuration, AFileNameOrTagLikeTheLabelDoesNotFoolIt) {
    const auto named = make_sine("Duration: 99999999:00:00, x.wav");
    const auto tagged = make_sine("tagged.wav", {"-metadata", "title=Duration: 99999999:00:00, x"});
    for (const auto& path : {named, tagged}) {
        auto seconds = probe_duration(FFMPEG, path);
        ASSERT_TRUE(seconds.ok()) << path << ": " << seconds.error();
        EXPECT_EQ(*seconds, 2.5) << path;
    }
}

TEST_F(ProbeDuration, ARelativePathWithAColonIsReadAsAFile) {
    make_sine("Duration: 99999999:00:00, x.wav");
    const fs::path previous = fs::current_path();
    // The name must resolve relative to dir. Its "Duration:" prefix still has to reach ffmpeg as a
    // file, not as a protocol prefix.
    fs::current_path(dir);
    auto seconds = probe_duration(FFMPEG, "Duration: 99999999:00:00, x.wav");
    // The working folder is restored before the assertions, because a failing ASSERT returns at
    // once and would leave later tests in dir.
    fs::current_path(previous);
    ASSERT_TRUE(seconds.ok()) << seconds.error();
    EXPECT_EQ(*seconds, 2.5);
}

TEST_F(ProbeDuration, AMissingFileHasNoLength) {
    auto seconds = probe_duration(FFMPEG, (dir / "gone.wav").string());
    ASSERT_FALSE(seconds.ok());
    // ffmpeg runs but prints no Duration line, giving the same error as a log without the label.
    EXPECT_EQ(seconds.error(), "Could not read the file length");
}

TEST_F(ProbeDuration, AMissingFfmpegFailsToStart) {
    auto seconds = probe_duration((dir / "no-ffmpeg").string(), make_sine("sine.wav"));
    ASSERT_FALSE(seconds.ok());
    // Spawning itself fails, and the message carries the operating system's text and error number.
    EXPECT_EQ(seconds.error(), "ffmpeg failed to start: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qa
