/*
 * Tests the check_tools, is_audio_file and stop_job commands through dispatch_command. A TestCall
 * records how the call was answered, as JSON, as an error or not at all; the run helper asserts
 * the call was accepted and returns that record.
 */
#include "lib/commands.h"

#include <gtest/gtest.h>

#include "fake_app.h"
#include "jobs/stop_state.h"
#include "lib/dispatch_command.h"
#include "shell/process/process_facility.h"
#include "tools/find_ffmpeg.h"

namespace qa {
namespace {

using testing::Answered;
using testing::FakeApp;
using testing::TestCall;

// The app is null by default; only check_tools needs one, to find its managed ProcessFacility.
Answered run(const char* name, Payload payload, AppHandle* app = nullptr) {
    TestCall t(name, std::move(payload), app);
    EXPECT_TRUE(dispatch_command(t.call)) << name;
    return *t.answered;
}

TEST(CheckTools, AnswersDeepFilterThenFfmpeg) {
    const auto ffmpeg = find_ffmpeg();
    const std::string ffmpeg_json = ffmpeg ? "\"" + *ffmpeg + "\"" : "null";
    // The deep_filter flag depends only on whether the executable's folder could be found, and the
    // ffmpeg field repeats find_ffmpeg's answer, or null when there is none.
    struct Case {
        Result<std::filesystem::path> exe_folder;
        std::string answer;
    } cases[] = {
        // The deep-filter file is not there; only forming its path counts.
        {std::filesystem::path("/nonexistent/folder"), R"({"deep_filter":true,"ffmpeg":)" + ffmpeg_json + "}"},
        {fail("current executable path has no parent"), R"({"deep_filter":false,"ffmpeg":)" + ffmpeg_json + "}"},
    };
    for (auto& c : cases) {
        FakeApp app;
        // manage registers the facility on the fake app so check_tools can look it up.
        app.manage(std::make_shared<ProcessFacility>(c.exe_folder));
        const auto answered = run("check_tools", Bytes{1, 2}, &app);  // the payload is ignored
        EXPECT_EQ(answered.kind, Answered::Json);
        EXPECT_EQ(answered.text, c.answer);
    }
}

TEST(IsAudioFileCommand, AnswersTheTestOrTheArgumentError) {
    // The extension test ignores case and extra keys, while a non-string path answers with the
    // argument error text.
    EXPECT_EQ(run("is_audio_file", nlohmann::json{{"path", "/music/Take 1.WAV"}}).text, "true");
    EXPECT_EQ(run("is_audio_file", nlohmann::json{{"path", "notes.txt"}, {"extra", 1}}).text, "false");
    const auto answered = run("is_audio_file", nlohmann::json{{"path", 3}});
    EXPECT_EQ(answered.kind, Answered::Error);
    EXPECT_EQ(answered.text,
              R"("invalid args `path` for command `is_audio_file`: invalid type: integer `3`, expected a string")");
}

// A real sleep child is registered under the id, so stop_job has something to kill.
TEST(StopJob, RequestsTheStopAndKillsTheJobsChild) {
    auto child = spawn_child(Command{"/usr/bin/sleep", {"30"}, StdioMode::Null, StdioMode::Piped, StdioMode::Piped});
    ASSERT_TRUE(child.ok()) << child.error();
    running_children().register_child("stop-job-test", std::move(child->handle));

    const auto answered = run("stop_job", nlohmann::json{{"id", "stop-job-test"}});
    EXPECT_EQ(answered.kind, Answered::Json);
    EXPECT_EQ(answered.text, "null");
    EXPECT_TRUE(stop_requests().is_stopped("stop-job-test"));
    std::optional<ChildEvent> last;
    while (auto event = child->events.next()) last = std::move(event);
    ASSERT_TRUE(last && std::holds_alternative<Terminated>(*last));
    EXPECT_EQ(std::get<Terminated>(*last).code, std::nullopt) << "killed";
    // The stop flag lives in a process-wide registry, so it is cleared before other tests run.
    stop_requests().clear_stop("stop-job-test");
}

// stop_job records the request even when no child is registered under the id, and still answers
// null.
TEST(StopJob, AnUnknownIdIsRecordedAndAnsweredNull) {
    const auto answered = run("stop_job", nlohmann::json{{"id", "never-a-job"}});
    EXPECT_EQ(answered.kind, Answered::Json);
    EXPECT_EQ(answered.text, "null");
    EXPECT_TRUE(stop_requests().is_stopped("never-a-job"));
    stop_requests().clear_stop("never-a-job");
}

TEST(StopJob, WithoutAnIdFailsWithTheMissingKeyText) {
    const auto answered = run("stop_job", nlohmann::json::object());
    EXPECT_EQ(answered.kind, Answered::Error);
    EXPECT_EQ(answered.text, R"("invalid args `id` for command `stop_job`: command stop_job missing required key id")");
}

}  // namespace
}  // namespace qa
