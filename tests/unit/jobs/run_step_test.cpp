/*
 * Tests for run_step, which runs one external tool step for an app and returns either success or
 * an error text. Each test writes a shell script into a temp directory, wraps it in a ToolStep,
 * and runs it with run_sync, or with start_task and finish when it must act mid-step. It then
 * checks the progress events the FakeApp recorded, the files the script touched, and the error
 * text. Stopping goes through the process-wide stop_requests and running_children registries,
 * keyed by the step id. Every test that requests a stop clears it again, because the two-case stop
 * test reuses one id and a leftover request would stop its second case before it starts.
 */
#include "jobs/run_step.h"

#include <gtest/gtest.h>

#include "job_fixtures.h"
#include "jobs/stop_state.h"

namespace qa {
namespace {

using namespace qa::testing;

// Each test gets its own temp directory, a FakeApp that records emitted events, and a fresh id
// from unique_id. The scripts counter numbers the tool files that step writes.
class RunStep : public ::testing::Test {
protected:
    // A step that runs a fake tool with the given script body.
    ToolStep step(const std::string& body, std::optional<double> expected = std::nullopt,
                  std::vector<std::string> args = {}) {
        // The counter is pre-incremented, so the first script is tool-1 and later calls in the
        // same test never overwrite an earlier script.
        const fs::path tool = write_script(dir / ("tool-" + std::to_string(++scripts)), body);
        // The tool name "ffmpeg" prefixes every failure message, and the label "Converting" is
        // carried by every progress event; tests that need a different tool or a partial output
        // set those fields afterwards.
        return ToolStep{Command{tool.string(), std::move(args)}, id, "ffmpeg", "Converting", expected, std::nullopt};
    }

    // Scripts touch this file as their last act, so its absence shows the child was never started
    // or was ended early.
    std::string done_marker() const { return (dir / "ran").string(); }

    TempDir dir;
    FakeApp app;
    std::string id = unique_id("step");
    int scripts = 0;
};

// A stop recorded before run_step is called means no event, no child (the marker is never created)
// and an untouched partial output, which still reads "earlier" rather than being deleted.
TEST_F(RunStep, AStopRequestedBeforehandStartsNothing) {
    const fs::path partial = dir / "out.wav";
    write_file(partial, "earlier");
    ToolStep s = step("touch " + shell_quote(done_marker()), 30.0);
    s.partial_output = partial;
    stop_requests().request_stop(id);
    auto r = run_sync(run_step(app, s));
    // Cleared before the assertions so a failing assertion cannot leave the request behind.
    stop_requests().clear_stop(id);

    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Stopped");
    EXPECT_TRUE(app.events().empty());
    EXPECT_FALSE(fs::exists(done_marker()));
    EXPECT_EQ(read_file(partial), "earlier");
}

// With no expected length only the announcing event is sent, with an empty percent; the
// out_time_us lines add nothing.
TEST_F(RunStep, WithoutAnExpectedLengthReportsOneEventWithNoPercent) {
    auto r = run_sync(run_step(app, step("echo out_time_us=0\necho out_time_us=5000000\necho progress=end")));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(progress_events(app), (std::vector<ProgressEvent>{{id, "Converting", std::nullopt}}));
}

TEST_F(RunStep, ReportsTheChildsProgress) {
    auto r = run_sync(run_step(app, step(R"(for v in 0 N/A 7500000 7600000 -5 99000000 120000000; do
  echo "out_time_us=$v"
  echo "speed=1.5x"
done
echo progress=end)",
                                         30.0)));
    ASSERT_TRUE(r.ok()) << r.error();
    auto events = progress_events(app);
    for (const auto& e : events) {
        EXPECT_EQ(e.id, id);
        EXPECT_EQ(e.step, "Converting");
    }
    // Expected length 30 s gives the announcing 0 and then: 0 gives 0, reported; N/A gives
    // nothing; 7.5 s gives 25; 7.6 s is still 25 whole, so it is not repeated; -5 clamps to 0; 99
    // s clamps to 100; 120 s stays 100 and is not repeated.
    EXPECT_EQ(percents_of(events, "Converting"), (std::vector<std::optional<double>>{0, 0, 25, 0, 100}));
}

// Only the exit code decides success; error-looking text on stderr is ignored when the code is 0.
TEST_F(RunStep, ExitCodeZeroSucceedsWhateverWasPrinted) {
    auto r = run_sync(run_step(app, step("echo 'Error while decoding' >&2\necho warning >&2\nexit 0")));
    EXPECT_TRUE(r.ok()) << r.error();
}

TEST_F(RunStep, AFailureCarriesTheLastLines) {
    std::string last20;
    for (int i = 6; i <= 25; ++i) last20 += (i > 6 ? "\n" : "") + ("problem " + std::to_string(i));
    // In these cases, blank stderr falls back to stdout with its progress=continue key dropped,
    // silence leaves the text empty after the prefix, a signal death still reports stderr, and an
    // unterminated last line still counts.
    struct Case {
        const char* name;
        std::string tool;
        std::string body;
        std::string message;
    } cases[] = {
        {"25 error lines", "ffmpeg", "i=1; while [ $i -le 25 ]; do echo \"problem $i\" >&2; i=$((i+1)); done; exit 1",
         "ffmpeg failed: " + last20},
        {"only empty error lines", "ffmpeg",
         "echo progress=continue; echo 'Conversion failed!'; echo >&2; echo '   ' >&2; exit 2",
         "ffmpeg failed: Conversion failed!"},
        {"nothing printed", "ffmpeg", "exit 1", "ffmpeg failed: "},
        {"killed by a signal", "deep-filter", "echo dying >&2; kill -9 $$", "deep-filter failed: dying"},
        {"no newline at the end", "ffmpeg", "printf 'first\\nlast' >&2; exit 1", "ffmpeg failed: first\nlast"},
    };
    for (const auto& c : cases) {
        ToolStep s = step(c.body);
        // The message prefix follows s.tool, not the program path, so changing it here changes the
        // expected "... failed:" text.
        s.tool = c.tool;
        auto r = run_sync(run_step(app, s));
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.message) << c.name;
    }
}

// Unlike a stop, a failure keeps the partial output so whatever the tool wrote stays on disk.
TEST_F(RunStep, AFailedStepLeavesWhatItWrote) {
    const fs::path partial = dir / "half.wav";
    // The partial path is passed as the script's first argument ($1).
    ToolStep s = step("echo half > \"$1\"; echo 'disk full' >&2; exit 1", 10.0, {partial.string()});
    s.partial_output = partial;
    auto r = run_sync(run_step(app, s));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "ffmpeg failed: disk full");
    EXPECT_TRUE(fs::exists(partial));
}

TEST_F(RunStep, AProgramThatCannotStartIsReported) {
    const fs::path not_executable = dir / "plain";
    // The file has a shebang but mode 0644, so exec fails with permission denied rather than file
    // not found.
    write_file(not_executable, "#!/bin/sh\n");
    ::chmod(not_executable.c_str(), 0644);
    struct Case {
        fs::path program;
        const char* message;
    } cases[] = {
        {dir / "missing", "ffmpeg failed to start: No such file or directory (os error 2)"},
        {not_executable, "ffmpeg failed to start: Permission denied (os error 13)"},
    };
    for (const auto& c : cases) {
        // A fresh app per case keeps each case's events separate.
        FakeApp fresh;
        // With an expected length of 12 the announcing event carries 0.0, whereas a step without
        // one announces an empty percent.
        ToolStep s{Command{c.program.string(), {}}, id, "ffmpeg", "Enhancing", 12.0, std::nullopt};
        auto r = run_sync(run_step(fresh, s));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.message);
        // The step was announced before the start failed.
        EXPECT_EQ(progress_events(fresh), (std::vector<ProgressEvent>{{id, "Enhancing", 0.0}}));
    }
}

TEST_F(RunStep, AStopDuringTheStepEndsItAndDeletesTheOutput) {
    struct Case {
        const char* name;
        bool kill;     // as stop_job does; otherwise the child ends by itself after the request
        std::string body;
    } cases[] = {
        {"killed", true, "echo partial > \"$1\"; exec sleep 30"},
        {"ended by itself", false,
         "echo complete > \"$1\"; while [ ! -e \"$1.go\" ]; do sleep 0.01; done; exit 0"},
    };
    for (const auto& c : cases) {
        const fs::path out = dir / (std::string(c.name) + ".wav");
        // The output path reaches the script as $1 and is also the partial output that a stop must
        // delete.
        ToolStep s = step(c.body, 30.0, {out.string()});
        s.partial_output = out;
        auto result = start_task(run_step(app, s));
        // Waits until the script has written its output, so the child is running and the file
        // exists before the stop arrives.
        ASSERT_TRUE(eventually([&] { return fs::exists(out); })) << c.name;
        stop_requests().request_stop(id);
        // In the second case the .go file lets the script exit 0 on its own; the step still
        // reports Stopped because the request was recorded first.
        if (c.kill) running_children().kill_child(id);
        else write_file(out.string() + ".go", "");
        auto r = finish(result);
        stop_requests().clear_stop(id);

        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), "Stopped") << c.name;
        // The output is deleted in both cases, even when the child wrote it completely and exited
        // 0.
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

// A stop_job that lands after the step's first look at the stop requests but
// before its child is registered finds nothing to kill.
class StopOnFirstEvent : public FakeApp {
public:
    explicit StopOnFirstEvent(std::string id) : id_(std::move(id)) {}
    // Runs on every emit, starting with the step's announcing event, so the stop request and kill
    // follow that event; at that moment no child is registered and the kill finds nothing, leaving
    // run_step to notice the request by itself.
    void emit(std::string_view event, std::string payload) override {
        FakeApp::emit(event, std::move(payload));
        stop_requests().request_stop(id_);
        running_children().kill_child(id_);
    }

private:
    std::string id_;
};

// The script takes about three seconds (60 sleeps of 0.05 s) before touching the marker, so an
// absent marker shows the step ended the child instead of waiting for it.
TEST_F(RunStep, AStopBeforeTheChildIsRegisteredEndsItAtOnce) {
    StopOnFirstEvent stopping(id);
    // Runs a few seconds and leaves its mark unless it is killed.
    ToolStep s = step("i=0; while [ $i -lt 60 ]; do sleep 0.05; i=$((i+1)); done; touch " +
                      shell_quote(done_marker()));
    auto r = run_sync(run_step(stopping, s));
    stop_requests().clear_stop(id);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Stopped");
    EXPECT_FALSE(fs::exists(done_marker()));
}

}  // namespace
}  // namespace qa
