/*
 * Tests the run_job and stop_job commands end to end against a FakeApp. Call swaps in a
 * SignallingResponder, so the test blocks on a future until the job's thread has written its
 * answer. The cases cover the order in which arguments are checked, how output paths are named,
 * and the order of split parts and the assets the page may play. They also cover stop requests:
 * one sent before the job is ignored, and one sent right after the call or during the run ends the
 * job with "Stopped". After the job answers, no stop request for its id remains.
 */
#include "jobs/run_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/post.hpp>
#include <atomic>
#include <cstdint>
#include <thread>

#include "job_fixtures.h"
#include "jobs/stop_state.h"
#include "lib/commands.h"

namespace qa {
namespace {

using namespace qa::testing;
using nlohmann::json;

// Records the answer like TestCall and tells when it has been written, so the
// test reads it only after the job's thread is done with it.
class SignallingResponder : public Responder {
public:
    SignallingResponder(std::shared_ptr<Answered> out, std::shared_ptr<std::promise<void>> done)
        : inner_(std::move(out)), done_(std::move(done)) {}
    // Each method records the answer first and then fulfils the promise, so the test never reads
    // it half written; a second answer would make set_value throw std::future_error.
    void resolve_json(std::string text) override {
        inner_.resolve_json(std::move(text));
        done_->set_value();
    }
    void resolve_bytes(qa::Bytes b) override {
        inner_.resolve_bytes(std::move(b));
        done_->set_value();
    }
    void reject(std::string text) override {
        inner_.reject(std::move(text));
        done_->set_value();
    }

private:
    // Writes into the Answered shared with the TestCall, which is what answer() returns.
    RecordingResponder inner_;
    std::shared_ptr<std::promise<void>> done_;
};

struct Call {
    TestCall t;
    std::future<void> done;

    Call(const std::string& name, json payload, AppHandle* app) : t(name, std::move(payload), app) {
        auto promise = std::make_shared<std::promise<void>>();
        done = promise->get_future();
        // Replacing the responder routes the job's answer through the signalling wrapper.
        t.call.answer = Answer(std::make_unique<SignallingResponder>(t.answered, promise));
    }

    // The answer, once it has arrived.
    const Answered& answer() {
        // On a timeout a failure is recorded and a static empty Answered is returned, so callers
        // can still read its fields.
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "no answer";
            static const Answered none;
            return none;
        }
        return *t.answered;
    }
    // A zero wait checks readiness without blocking.
    bool answered_now() { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

class RunJob : public ::testing::Test {
protected:
    void SetUp() override { make_sine(song, 1); }

    json payload(json action, std::optional<json> pattern = std::nullopt) const {
        json p = {{"id", id}, {"input", song.string()}, {"outputDir", out.string()}, {"action", std::move(action)}};
        // The key is set only when a pattern is given, so leaving it out differs from passing an
        // explicit null.
        if (pattern) p["namePattern"] = *pattern;
        return p;
    }

    void stop() {
        Call s("stop_job", {{"id", id}}, &app);
        stop_job(s.t.call);
        // stop_job answers JSON null.
        EXPECT_EQ(s.answer().text, "null");
    }

    TempDir dir;
    fs::path song = dir / "song.wav";
    fs::path out = dir / "out";
    FakeApp app;
    // A fresh id per test keeps entries in the shared stop_requests apart.
    std::string id = unique_id("run");
};

// The cases show the order of checks: id, input, outputDir, namePattern, then action, and only the
// first failure is reported. For example, a payload with outputDir but no input reports input.
TEST_F(RunJob, ReadsItsArgumentsInOrder) {
    const json action = {{"kind", "cut"}, {"start", 0}};
    struct Case {
        json payload;
        std::string error;
    } cases[] = {
        {json::object(), "invalid args `id` for command `run_job`: command run_job missing required key id"},
        {{{"id", 7}}, "invalid args `id` for command `run_job`: invalid type: integer `7`, expected a string"},
        {{{"id", nullptr}, {"input", 3}}, "invalid args `id` for command `run_job`: invalid type: null, expected a string"},
        {{{"id", "x"}, {"outputDir", "/tmp"}},
         "invalid args `input` for command `run_job`: command run_job missing required key input"},
        {{{"id", "x"}, {"input", "a.wav"}, {"action", action}},
         "invalid args `outputDir` for command `run_job`: command run_job missing required key outputDir"},
        {{{"id", "x"}, {"input", "a.wav"}, {"outputDir", "/tmp"}, {"namePattern", 5}, {"action", action}},
         "invalid args `namePattern` for command `run_job`: invalid type: integer `5`, expected a string"},
        {{{"id", "x"}, {"input", "a.wav"}, {"outputDir", "/tmp"}, {"namePattern", "{name}"}},
         "invalid args `action` for command `run_job`: command run_job missing required key action"},
        {{{"id", "x"}, {"input", "a.wav"}, {"outputDir", "/tmp"}, {"action", {{"kind", "shout"}}}},
         "invalid args `action` for command `run_job`: unknown variant `shout`, expected one of `denoise`, "
         "`convert`, `cut`, `split`, `enhance`"},
    };
    // A stop for "x" is set up front to show that calls which fail validation leave it in place.
    stop_requests().request_stop("x");
    for (auto& c : cases) {
        Call call("run_job", c.payload, &app);
        run_job(call.t.call);
        const Answered& a = call.answer();
        EXPECT_EQ(a.kind, Answered::Error) << c.payload.dump();
        // The error comes back as a JSON-encoded string.
        EXPECT_EQ(a.text, json(c.error).dump()) << c.payload.dump();
    }
    // Nothing ran, and the stop request of the id that was read stays.
    EXPECT_TRUE(stop_requests().is_stopped("x"));
    stop_requests().clear_stop("x");
    EXPECT_TRUE(app.events().empty());
}

TEST_F(RunJob, AnswersThePathsWithTheDefaultPatternWhenNoneIsGiven) {
    const json cut = {{"kind", "cut"}, {"start", 0}, {"end", 0.25}};
    struct Case {
        std::optional<json> pattern;
        const char* name;
    } cases[] = {
        {std::nullopt, "song-cut.wav"},
        {json(nullptr), "song-cut-2.wav"},
        {json("   "), "song-cut-3.wav"},
        {json("{tool} of {name}"), "cut of song.wav"},
    };
    // All cases write to the same folder, so each output clashes with the previous ones: null and
    // blank patterns use the default and get -2 and -3.
    for (const auto& c : cases) {
        Call call("run_job", payload(cut, c.pattern), &app);
        run_job(call.t.call);
        const Answered& a = call.answer();
        ASSERT_EQ(a.kind, Answered::Json) << a.text;
        EXPECT_EQ(a.text, json::array({(out / c.name).string()}).dump());
    }
}

TEST_F(RunJob, ASplitAnswersEveryPartFirstPartFirst) {
    // The points are unsorted; three points make four parts, named in time order.
    Call call("run_job", payload({{"kind", "split"}, {"points", {0.75, 0.25, 0.5}}}), &app);
    run_job(call.t.call);
    const Answered& a = call.answer();
    ASSERT_EQ(a.kind, Answered::Json) << a.text;
    json expected = json::array();
    for (int i = 1; i <= 4; ++i) expected.push_back((out / ("song-part" + std::to_string(i) + ".wav")).string());
    EXPECT_EQ(a.text, expected.dump());
    // Every reported output path must have been allowed as an asset for the page.
    EXPECT_EQ(json(app.allowed_assets()), expected) << "the page may play every reported output";
}

TEST_F(RunJob, AnEarlierStopDoesNotStopTheJob) {
    // The job must still finish, and no request for the id may remain afterwards.
    stop();  // no job runs under this id yet
    Call call("run_job", payload({{"kind", "convert"}, {"format", "flac"}}), &app);
    run_job(call.t.call);
    const Answered& a = call.answer();
    ASSERT_EQ(a.kind, Answered::Json) << a.text;
    EXPECT_EQ(a.text, json::array({(out / "song.flac").string()}).dump());
    EXPECT_FALSE(stop_requests().is_stopped(id));
}

TEST_F(RunJob, AStopSentRightAfterTheCallIsKept) {
    // Hold every worker, so the job's task starts only after the stop.
    const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<unsigned> held{0};
    for (unsigned i = 0; i < workers; ++i)
        asio::post(Runtime::get().workers(), [&held, gate] {
            ++held;
            gate.wait();
        });
    // Waits until every held task is running, so nothing else can start.
    ASSERT_TRUE(eventually([&] { return held == workers; }));

    Call call("run_job", payload({{"kind", "convert"}, {"format", "flac"}}), &app);
    run_job(call.t.call);
    stop();
    // Opening the gate only after the stop means the job's task sees the stop before doing any
    // work.
    release.set_value();
    const Answered& a = call.answer();
    EXPECT_EQ(a.kind, Answered::Error);
    EXPECT_EQ(a.text, "\"Stopped\"");
    // A job stopped this way leaves nothing in the output folder.
    EXPECT_TRUE(tree(out).empty());
    EXPECT_FALSE(stop_requests().is_stopped(id));
}

TEST_F(RunJob, AStoppedJobAnswersStopped) {
    // A long, sparse WAV: encoding it takes far longer than the test waits.
    const fs::path big = dir / "big.wav";
    {
        // A 1 GiB PCM WAV with a 44-byte header: the RIFF size is the file size minus 8, the fmt
        // chunk is 16 bytes, with 2 channels at 44100 Hz and 16 bits, so 4 bytes per frame, and
        // data size is the file size minus 44.
        const std::uint32_t size = 1u << 30;
        auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
        auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        std::string header = "RIFF" + le32(size - 8) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100) +
                             le32(44100 * 4) + le16(4) + le16(16) + "data" + le32(size - 44);
        write_file(big, header);
        // resize_file pads the file with zeros past the header, so it reads as silence without
        // writing 1 GiB.
        fs::resize_file(big, size);
    }
    json p = payload({{"kind", "convert"}, {"format", "mp3"}});
    p["input"] = big.string();
    Call call("run_job", p, &app);
    run_job(call.t.call);
    // The first progress event shows the job is running before it is stopped.
    ASSERT_TRUE(eventually([&] { return !progress_events(app).empty(); }));
    EXPECT_FALSE(call.answered_now());
    stop();

    const Answered& a = call.answer();
    EXPECT_EQ(a.kind, Answered::Error);
    EXPECT_EQ(a.text, "\"Stopped\"");
    EXPECT_TRUE(tree(out).empty());
    // The request is forgotten once the job has answered.
    EXPECT_FALSE(stop_requests().is_stopped(id));
}

}  // namespace
}  // namespace qa
