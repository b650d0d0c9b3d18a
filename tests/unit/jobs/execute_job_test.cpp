/*
 * Runs execute_job end to end against the real ffmpeg and against shell scripts written in place
 * of ffmpeg or deep-filter, then checks the written files, returned paths, progress events and
 * error texts. The audio inputs in Fixtures are built once per suite. Each test gets its own work
 * folder with out and tmp below it, and runs a job with run or run_sync, which block until the
 * task ends on the runtime's workers. Stop tests start the task with start_task, wait for a sign
 * that a child is running, call request_stop and kill_child for the job id, and clear the stop
 * afterwards so the id's stop state does not carry over.
 */
#include "jobs/execute_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "job_fixtures.h"
#include "jobs/ffmpeg_args.h"
#include "jobs/stop_state.h"
#include "shell/process/process_facility.h"

namespace qa {
namespace {

using namespace qa::testing;
using ::testing::HasSubstr;
using Outputs = std::vector<std::string>;

// Inputs shared by the tests of this file, made once.
struct Fixtures {
    // Declared before the paths below because each of them is built from it, and members are set
    // up in declaration order.
    TempDir dir;
    fs::path song = dir / "song.wav";        // 2 s sine, stereo
    fs::path noise = dir / "noise.mp3";      // 1.5 s pink noise, mono
    fs::path speech = dir / "speech.wav";    // espeak-ng, mono
    fs::path talk = dir / "talk";            // 1 s WAV without extension
    fs::path loud = dir / "Talk.MP3";        // 1 s MP3 with an upper-case extension
    fs::path eight = dir / "eight.wav";      // 8 s sine, mono, for Split

    Fixtures() {
        make_sine(song, 2, 2);
        make_noise(noise, 1.5, 1, "mp3");
        make_speech(speech, "Quellotone cleans this short sentence.");
        // The container is given explicitly because talk has no extension from which ffmpeg could
        // infer one.
        make_sine(talk, 1, 1, "wav");
        make_noise(loud, 1, 2, "mp3");
        make_sine(eight, 8, 1);
    }
};

class ExecuteJob : public ::testing::Test {
protected:
    // Built once for the suite because making the inputs runs ffmpeg and espeak-ng six times;
    // tests read or copy these files but never write to them.
    static void SetUpTestSuite() { inputs = new Fixtures(); }
    static void TearDownTestSuite() {
        delete inputs;
        inputs = nullptr;
    }

    // Only tmp is made here, and out is left absent so that tests can check whether execute_job
    // creates it, as ChecksTheInputBeforeTheOutputFolderAndTheNameAfterIt does.
    void SetUp() override { fs::create_directory(temp_root); }

    JobRequest request(const fs::path& input, Action action, std::string pattern = "") const {
        return JobRequest{id, input.string(), out.string(), std::move(pattern), std::move(action)};
    }
    // The lookup callable is asked for ffmpeg's path whenever the job needs it; passing
    // std::nullopt makes every lookup report ffmpeg as absent, which is what FFMPEG_MISSING tests
    // rely on.
    JobEnvironment env(std::optional<std::string> ffmpeg = std::string(FFMPEG)) const {
        return {[ffmpeg] { return ffmpeg; }, temp_root};
    }
    // Blocks until the job's coroutine has finished on the runtime's workers, so its result and
    // all its events are in place on return.
    Result<Outputs> run(JobRequest job, JobEnvironment e) { return run_sync(execute_job(app, std::move(job), e)); }
    Result<Outputs> run(JobRequest job) { return run(std::move(job), env()); }

    std::string at(const std::string& name) const { return (out / name).string(); }

    // A deep-filter stand-in next to the "executable": it notes its arguments
    // and then runs the body (by default: copy the input into the -o folder).
    void fake_deep_filter(const std::string& body = "cp \"$input\" \"$out/in.wav\"") {
        // The script goes into a bin folder that a ProcessFacility built on that folder points at,
        // so the job's deep-filter run executes this script.
        fs::create_directory(sidecars.path() / "bin");
        // The script writes all its arguments to args.txt, then walks them, taking the word after
        // -o as out, until one argument is left, which becomes input; for "-D -a 60 -o J/out
        // J/in.wav" that gives out=J/out and input=J/in.wav.
        write_script(sidecars.path() / "bin" / "deep-filter",
                     "echo \"$@\" > " + shell_quote(deep_filter_args().string()) +
                         "\nout=''\nwhile [ $# -gt 1 ]; do\n  if [ \"$1\" = -o ]; then out=$2; shift; fi\n  shift\n"
                         "done\ninput=$1\n" + body);
        app.manage(std::make_shared<ProcessFacility>(sidecars.path() / "bin"));
    }
    // args.txt exists only once the script has run, so its absence proves that deep-filter was
    // never started.
    fs::path deep_filter_args() const { return sidecars.path() / "args.txt"; }

    // An ffmpeg stand-in that runs the real one unless the case says otherwise;
    // "$last" is its last argument, the output.
    std::string fake_ffmpeg(const std::string& cases) {
        // The case text runs before the exec, so a case that exits or execs itself keeps the real
        // ffmpeg from running; the loop leaves the final argument in $last, which cases match
        // against to pick one output.
        return write_script(sidecars.path() / "ffmpeg",
                            "for a in \"$@\"; do last=$a; done\n" + cases + "\nexec " + FFMPEG + " \"$@\"")
            .string();
    }

    // The parent of the per-job temporary folders that Denoise creates, named by job id, as the
    // job_dir check in RemovesNoiseThroughDeepFilter shows.
    fs::path quellotone() const { return temp_root / "quellotone"; }

    static inline Fixtures* inputs = nullptr;
    // Declared before out and temp_root, which are paths inside work and so need it to exist
    // first.
    TempDir work, sidecars;
    fs::path out = work / "out";
    fs::path temp_root = work / "tmp";
    FakeApp app;
    // A fresh id for every test object, so stop requests from one test never reach another.
    std::string id = unique_id("job");
};

// Output names keep the input's stem, add a per-tool suffix and write the extension in lower case:
// Talk.MP3 cut gives Talk-cut.mp3, and Convert to "MP3" gives speech.mp3.
TEST_F(ExecuteJob, WritesEachToolsOutput) {
    struct Case {
        fs::path input;
        Action action;
        const char* name;
        const char* label;
        double seconds;  // negative: as long as the input
        const char* traits;
    } cases[] = {
        {inputs->song, Enhance{-16}, "song-enhanced.wav", "Enhancing", -1, "stereo"},
        {inputs->song, Cut{0.5, 1.5}, "song-cut.wav", "Cutting", 1.0, "stereo"},
        {inputs->noise, Cut{0.5, std::nullopt}, "noise-cut.mp3", "Cutting", 1.0, "Audio: mp3"},
        {inputs->speech, Convert{"MP3", "64k"}, "speech.mp3", "Converting", -1, "64 kb/s"},
        {inputs->song, Convert{"flac", std::nullopt}, "song.flac", "Converting", -1, "Audio: flac"},
        {inputs->talk, Enhance{-20}, "talk-enhanced.wav", "Enhancing", -1, "pcm_s16le"},
        {inputs->loud, Cut{0, 0.5}, "Talk-cut.mp3", "Cutting", 0.5, "Audio: mp3"},
    };
    // A fresh FakeApp and folder for each case keep events and files from different cases apart.
    for (const auto& c : cases) {
        FakeApp fresh;
        TempDir folder;
        JobRequest job = request(c.input, c.action);
        job.output_dir = (folder / "out").string();
        auto r = run_sync(execute_job(fresh, job, env()));
        const std::string written = (folder / "out" / c.name).string();
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_EQ(*r, Outputs{written});
        EXPECT_EQ(tree(folder / "out"), std::vector<std::string>{c.name});
        // Cut lengths are fixed by the case: Cut{0.5, nullopt} on the 1.5 s noise runs to its end,
        // giving 1.0 s; the other tools keep the input's length.
        const double seconds = c.seconds < 0 ? media_seconds(c.input) : c.seconds;
        EXPECT_NEAR(media_seconds(written), seconds, 0.1) << c.name;
        EXPECT_THAT(media_description(written), HasSubstr(c.traits)) << c.name;

        auto events = progress_events(fresh);
        ASSERT_FALSE(events.empty()) << c.name;
        // Comparing percent with itself lets any value through, so this checks only that every
        // event carries the job id and the case's label.
        for (const auto& e : events) EXPECT_EQ(e, (ProgressEvent{id, c.label, e.percent})) << c.name;
        EXPECT_EQ(events.front().percent, 0.0) << c.name;
        // An MP3's length is only estimated, so its last report may fall short.
        if (c.input.extension() != ".mp3" && c.input.extension() != ".MP3") {
            EXPECT_EQ(events.back().percent, 100.0) << c.name;
        }
    }
}

// A 60-second input makes ffmpeg report progress several times, so at least three events exist:
// the opening 0, some whole-number values and the closing 100.
TEST_F(ExecuteJob, ReportsProgressFromZeroToAHundred) {
    const fs::path minute = work / "minute.wav";
    make_sine(minute, 60, 2);
    auto r = run(request(minute, Convert{"mp3", std::nullopt}));
    ASSERT_TRUE(r.ok()) << r.error();

    auto percents = percents_of(progress_events(app), "Converting");
    ASSERT_GE(percents.size(), 3u);
    EXPECT_EQ(percents.front(), 0.0);
    EXPECT_EQ(percents.back(), 100.0);
    for (std::size_t i = 1; i < percents.size(); ++i) {
        ASSERT_TRUE(percents[i].has_value());
        EXPECT_EQ(*percents[i], std::floor(*percents[i]));
        // Only the child's first report may repeat the step's opening 0.
        if (i == 1) EXPECT_GE(*percents[i], *percents[0]);
        else EXPECT_GT(*percents[i], *percents[i - 1]) << "event " << i;
    }
}

// The points {5, 0, -1, 5, 2} lose 0 and -1, lose the repeated 5 and are sorted to {2, 5}, giving
// parts 0–2, 2–5 and 5–8 of the 8 s input, so the lengths are 2, 3 and 3 s.
TEST_F(ExecuteJob, SplitsAtTheSortedPositivePoints) {
    struct Case {
        std::string pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"", {"eight-part1.wav", "eight-part2.wav", "eight-part3.wav"}},
        {"   ", {"eight-part1.wav", "eight-part2.wav", "eight-part3.wav"}},
        {"{name}", {"eight-1.wav", "eight-2.wav", "eight-3.wav"}},
        {"{tool}_{name}", {"part1_eight.wav", "part2_eight.wav", "part3_eight.wav"}},
    };
    for (const auto& c : cases) {
        FakeApp fresh;
        TempDir folder;
        // An empty or blank pattern gives the name-partN form, and otherwise {name} and {tool} are
        // filled from the stem and the part label.
        JobRequest job = request(inputs->eight, Split{{5, 0, -1, 5, 2}}, c.pattern);
        job.output_dir = folder.path().string();
        auto r = run_sync(execute_job(fresh, job, env()));
        ASSERT_TRUE(r.ok()) << c.pattern << ": " << r.error();
        Outputs expected;
        for (const auto& n : c.names) expected.push_back((folder / n).string());
        EXPECT_EQ(*r, expected);
        EXPECT_EQ(tree(folder.path()), c.names);

        const double lengths[] = {2, 3, 3};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(media_seconds(expected[i]), lengths[i], 0.05) << expected[i];
        // Each part counts its own length: its last event is 100.
        auto events = progress_events(fresh);
        for (int i = 1; i <= 3; ++i) {
            auto part = percents_of(events, "Writing part " + std::to_string(i) + " of 3");
            ASSERT_FALSE(part.empty()) << i;
            EXPECT_EQ(part.front(), 0.0);
            EXPECT_EQ(part.back(), 100.0) << "part " << i;
        }
    }
}

// Both an empty list and a list with no positive point, -0.0 included, are refused before anything
// is written to out.
TEST_F(ExecuteJob, SplitNeedsAPositivePoint) {
    for (const auto& points : {std::vector<double>{}, std::vector<double>{0, -1, -0.0}}) {
        auto r = run(request(inputs->eight, Split{points}));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Add at least one split point");
        EXPECT_TRUE(tree(out).empty());
    }
}

// Every action, Denoise included, fails on the missing ffmpeg before any progress is reported and
// before deep-filter starts, although out has already been created.
TEST_F(ExecuteJob, WithoutFfmpegEveryFfmpegStepFailsAndWritesNothing) {
    const Action actions[] = {Enhance{-16}, Cut{0, 1}, Convert{"mp3", std::nullopt}, Split{{1}}, Denoise{50}};
    fake_deep_filter();
    for (const auto& action : actions) {
        FakeApp fresh;
        // The fresh app shares the ProcessFacility set up by fake_deep_filter, so Denoise could
        // reach the script if it got that far.
        fresh.manage(app.state<ProcessFacility>());
        auto r = run_sync(execute_job(fresh, request(inputs->song, action), env(std::nullopt)));
        ASSERT_FALSE(r.ok()) << action.index();
        EXPECT_EQ(r.error(), FFMPEG_MISSING);
        EXPECT_TRUE(fs::is_directory(out));
        EXPECT_TRUE(tree(out).empty()) << action.index();
        EXPECT_TRUE(fresh.events().empty()) << action.index();
        EXPECT_FALSE(fs::exists(deep_filter_args()));
    }
    // Remove noise made its folder and removed it again.
    EXPECT_TRUE(fs::is_directory(quellotone()));
    EXPECT_TRUE(tree(quellotone()).empty());
}

// Because the length is unknown, the one Enhancing event carries a null percent, and the error
// keeps only the last 20 of the 25 stderr lines.
TEST_F(ExecuteJob, AFailingStepAnswersItsLastLines) {
    // Probes fail silently, so the length is unknown; every other run fails loudly.
    const std::string ffmpeg = write_script(sidecars / "ffmpeg", R"(for a in "$@"; do [ "$a" = -hide_banner ] && exit 1; done
i=1; while [ $i -le 25 ]; do echo "ffmpeg trouble $i" >&2; i=$((i+1)); done
exit 1)");
    auto r = run(request(inputs->song, Enhance{-16}), env(ffmpeg));
    std::string last20;
    // Builds "ffmpeg trouble 6" through "ffmpeg trouble 25" joined by newlines, with no newline
    // before the first line or after the last.
    for (int i = 6; i <= 25; ++i) last20 += (i > 6 ? "\n" : "") + ("ffmpeg trouble " + std::to_string(i));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "ffmpeg failed: " + last20);
    EXPECT_EQ(progress_events(app), (std::vector<ProgressEvent>{{id, "Enhancing", std::nullopt}}));
}

// A failed part keeps the parts written before it and returns the child's stderr, while a stopped
// part removes every part, including the partial one.
TEST_F(ExecuteJob, ASplitPartThatFailsOrIsStopped) {
    struct Case {
        const char* name;
        std::string part2;  // what the fake does for part 2
        bool stop;
        std::string message;
        std::vector<std::string> left;
    } cases[] = {
        {"failed", "echo 'part two broke' >&2; exit 1", false, "ffmpeg failed: part two broke", {"eight-part1.wav"}},
        {"stopped", "echo partial > \"$last\"; exec sleep 30", true, "Stopped", {}},
    };
    for (const auto& c : cases) {
        TempDir folder;
        // The case fires only for the run whose last argument ends in part2.wav; parts 1 and 3 go
        // through the real ffmpeg.
        const std::string ffmpeg = fake_ffmpeg("case \"$last\" in *part2.wav) " + c.part2 + ";; esac");
        JobRequest job = request(inputs->eight, Split{{2, 5}});
        job.output_dir = folder.path().string();
        auto result = start_task(execute_job(app, job, env(ffmpeg)));
        if (c.stop) {
            // Waiting until the part-2 file exists makes sure the stop arrives while that child is
            // running.
            ASSERT_TRUE(eventually([&] { return fs::exists(folder / "eight-part2.wav"); }));
            stop_requests().request_stop(id);
            running_children().kill_child(id);
        }
        auto r = finish(result);
        // Cleared after finish so that the id's stop does not remain set for the next case.
        stop_requests().clear_stop(id);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.message) << c.name;
        EXPECT_EQ(tree(folder.path()), c.left) << c.name;
    }
}

TEST_F(ExecuteJob, AStopBetweenSplitPartsRemovesTheWrittenParts) {
    // ffmpeg is looked up once for the probe and once before each part, with
    // no child running: stop the job just before part 2.
    int lookups = 0;
    // The first lookup serves the probe and the second serves part 1, so the third, before part 2,
    // is where the stop is raised; part 1 is already written at that point and must be removed.
    JobEnvironment e{[&, this] {
                         if (++lookups == 3) {
                             stop_requests().request_stop(id);
                             running_children().kill_child(id);
                         }
                         return std::optional<std::string>(FFMPEG);
                     },
                     temp_root};
    auto r = run(request(inputs->eight, Split{{2, 5}}), e);
    stop_requests().clear_stop(id);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Stopped");
    EXPECT_TRUE(tree(out).empty());
    auto events = progress_events(app);
    EXPECT_FALSE(percents_of(events, "Writing part 1 of 3").empty());
    EXPECT_TRUE(percents_of(events, "Writing part 2 of 3").empty());
}

// The strength reaches deep-filter as -a, capped at 100 (255 gives "100"); the result is 48000 Hz,
// a WAV result is kept byte for byte, and an MP3 result is encoded again by ffmpeg.
TEST_F(ExecuteJob, RemovesNoiseThroughDeepFilter) {
    struct Case {
        fs::path input;
        int strength;
        const char* name;
        const char* strength_arg;
        const char* codec;
        const char* layout;
    } cases[] = {
        {inputs->song, 60, "song-clean.wav", "60", "Audio: pcm_s16le", "48000 Hz, stereo"},
        {inputs->noise, 255, "noise-clean.mp3", "100", "Audio: mp3", "48000 Hz, mono"},
        {inputs->talk, 0, "talk-clean.wav", "0", "Audio: pcm_s16le", "48000 Hz, mono"},
    };
    // A mark after the audio survives a plain copy, not a run through ffmpeg.
    fake_deep_filter("cp \"$input\" \"$out/in.wav\"; printf MARK >> \"$out/in.wav\"");
    for (const auto& c : cases) {
        FakeApp fresh;
        fresh.manage(app.state<ProcessFacility>());
        auto r = run_sync(execute_job(fresh, request(c.input, Denoise{static_cast<std::uint8_t>(c.strength)}), env()));
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_EQ(*r, Outputs{at(c.name)});
        EXPECT_NEAR(media_seconds(at(c.name)), media_seconds(c.input), 0.1);
        const std::string description = media_description(at(c.name));
        EXPECT_THAT(description, HasSubstr(c.codec));
        EXPECT_THAT(description, HasSubstr(c.layout));

        // The per-job folder under quellotone() is named by the id, holds in.wav and out, and must
        // be gone after the job while its parent remains.
        const fs::path job_dir = quellotone() / id;
        EXPECT_EQ(read_file(deep_filter_args()), std::string("-D -a ") + c.strength_arg + " -o " +
                                                     (job_dir / "out").string() + " " +
                                                     (job_dir / "in.wav").string() + "\n");
        EXPECT_FALSE(fs::exists(job_dir));
        EXPECT_TRUE(fs::is_directory(quellotone()));

        auto events = progress_events(fresh);
        EXPECT_EQ(percents_of(events, "Preparing audio").front(), 0.0);
        EXPECT_EQ(percents_of(events, "Removing noise"), (std::vector<std::optional<double>>{std::nullopt}));
        auto saving = percents_of(events, "Saving");
        // A WAV result is saved without ffmpeg, so Saving reports only a null percent and the MARK
        // is still there; any other extension is converted with real progress.
        if (std::string_view(c.name).ends_with(".wav")) {
            EXPECT_EQ(saving, (std::vector<std::optional<double>>{std::nullopt}));
            EXPECT_TRUE(read_file(at(c.name)).ends_with("MARK"));
        } else {
            ASSERT_FALSE(saving.empty());
            EXPECT_EQ(saving.front(), 0.0);
            EXPECT_FALSE(read_file(at(c.name)).ends_with("MARK"));
        }
        fs::remove(at(c.name));
    }
}

// Each failure returns its own message and still leaves out empty and no per-job folder behind;
// the cases cover no output file, a folder in place of the output file, a nonzero exit, an
// executable that cannot be started and a ProcessFacility that could not find its folder.
TEST_F(ExecuteJob, RemoveNoiseCleansUpAfterAFailure) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string message;
    } cases[] = {
        {"no result", [&] { fake_deep_filter("exit 0"); }, "deep-filter did not write an output file"},
        {"a folder as result", [&] { fake_deep_filter("mkdir \"$out/in.wav\""); },
         "deep-filter did not write an output file"},
        {"failure", [&] { fake_deep_filter("echo 'model not found' >&2; exit 3"); }, "deep-filter failed: model not found"},
        {"not installed",
         [&] {
             fake_deep_filter();
             fs::remove(sidecars.path() / "bin" / "deep-filter");
         },
         "deep-filter failed to start: No such file or directory (os error 2)"},
        {"no executable folder",
         [&] { app.manage(std::make_shared<ProcessFacility>(fail("current executable path has no parent"))); },
         "deep-filter is missing: current executable path has no parent"},
    };
    for (const auto& c : cases) {
        // Each prepare installs a new ProcessFacility on the shared app, replacing the one from
        // the previous case.
        c.prepare();
        auto r = run(request(inputs->song, Denoise{50}));
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.message) << c.name;
        EXPECT_TRUE(tree(out).empty()) << c.name;
        EXPECT_TRUE(fs::is_directory(quellotone())) << c.name;
        EXPECT_TRUE(tree(quellotone()).empty()) << c.name;
    }
}

// The script leaves a marker and then sleeps, so the stop is sent only once deep-filter is known
// to be running.
TEST_F(ExecuteJob, AStoppedRemoveNoiseLeavesNothing) {
    fake_deep_filter("touch " + shell_quote((work / "deep-filter-runs").string()) + "; exec sleep 30");
    auto result = start_task(execute_job(app, request(inputs->noise, Denoise{50}), env()));
    ASSERT_TRUE(eventually([&] { return fs::exists(work / "deep-filter-runs"); }));
    stop_requests().request_stop(id);
    running_children().kill_child(id);
    auto r = finish(result);
    stop_requests().clear_stop(id);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Stopped");
    EXPECT_TRUE(tree(out).empty());
    EXPECT_TRUE(tree(quellotone()).empty());
}

// stop_job arriving after "Preparing audio" and before deep-filter starts.
class StopWhenDeepFilterIsFormed : public FakeApp {
public:
    explicit StopWhenDeepFilterIsFormed(std::string id) : id_(std::move(id)) {}

protected:
    // The stop is raised the moment the job looks up the ProcessFacility, which is after Preparing
    // audio and before deep-filter is spawned; the absence of args.txt proves that deep-filter
    // never ran.
    std::shared_ptr<void> find_state(std::type_index type) override {
        if (type == std::type_index(typeid(ProcessFacility))) {
            stop_requests().request_stop(id_);
            running_children().kill_child(id_);
        }
        return FakeApp::find_state(type);
    }

private:
    std::string id_;
};

TEST_F(ExecuteJob, AStopBetweenRemoveNoiseStepsLeavesNothing) {
    fake_deep_filter();
    StopWhenDeepFilterIsFormed stopping(id);
    stopping.manage(app.state<ProcessFacility>());
    auto r = run_sync(execute_job(stopping, request(inputs->song, Denoise{50}), env()));
    stop_requests().clear_stop(id);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Stopped");
    EXPECT_FALSE(fs::exists(deep_filter_args()));
    EXPECT_TRUE(tree(out).empty());
    EXPECT_TRUE(tree(quellotone()).empty());
}

// Ids that are empty, dot entries, or contain a separator or colon cannot be a single folder name,
// so the job refuses them before creating anything under temp_root.
TEST_F(ExecuteJob, RemoveNoiseRefusesAnIdThatIsNoFolderName) {
    fake_deep_filter();
    for (std::string bad : {"", ".", "..", "../escape", "/tmp/abs", "a\\b", "c:d"}) {
        JobRequest job = request(inputs->song, Denoise{50});
        job.id = bad;
        auto r = run(job);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error(), "The job id cannot name a temporary folder");
        EXPECT_TRUE(tree(temp_root).empty()) << bad;
        EXPECT_TRUE(tree(out).empty()) << bad;
    }
    EXPECT_FALSE(fs::exists(deep_filter_args()));
}

// Formats containing separators, colons or parent steps are refused before any progress is sent;
// out already exists but stays empty, and nothing else appears in work.
TEST_F(ExecuteJob, ConvertRefusesAFormatThatIsNoExtension) {
    for (std::string format : {"a/b", "../../mp3", "..\\wav", "c:mp3", "/mp3"}) {
        auto r = run(request(inputs->song, Convert{format, std::nullopt}));
        ASSERT_FALSE(r.ok()) << format;
        EXPECT_EQ(r.error(), "The format " + format + " is not a file extension");
        EXPECT_TRUE(progress_events(app).empty());
        EXPECT_EQ(tree(work.path()), (std::vector<std::string>{"out", "tmp"})) << format;
    }
}

// A folder, a missing path and an empty path all count as a missing input, and none of them gets
// as far as creating out.
TEST_F(ExecuteJob, ChecksTheInputBeforeTheOutputFolderAndTheNameAfterIt) {
    const fs::path folder = work / "folder.wav";
    fs::create_directory(folder);
    for (const fs::path& input : {folder, work / "missing.wav", fs::path()}) {
        auto r = run(request(input, Enhance{-16}));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Input file does not exist");
        EXPECT_FALSE(fs::exists(out));
    }

    // A name that is no text is found only after the folder was made.
    const fs::path odd = work / "\xFF\xFE.wav";
    fs::copy_file(inputs->song, odd);
    auto r = run(request(odd, Enhance{-16}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Bad file name");
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_TRUE(tree(out).empty());
}

// The parent path is a regular file, so creating the folder fails with ENOTDIR, reported in the
// "(os error N)" form.
TEST_F(ExecuteJob, ReportsAnOutputFolderThatCannotBeMade) {
    write_file(work / "file", "");
    JobRequest job = request(inputs->song, Enhance{-16});
    job.output_dir = (work / "file" / "out").string();
    auto r = run(job);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Cannot create output folder: Not a directory (os error 20)");
}

// Each case runs with work as the working folder; the colon in a:b.wav becomes a dash in the
// output name, giving a-b-enhanced.wav.
TEST_F(ExecuteJob, TakesShortRelativeInputPaths) {
    // Relative names, one with a colon that ffmpeg must not read as a protocol.
    struct WorkingFolder {
        // Captured before the constructor body changes folder, so the destructor restores the
        // original working folder even when an assertion ends the test early.
        fs::path before = fs::current_path();
        explicit WorkingFolder(const fs::path& p) { fs::current_path(p); }
        ~WorkingFolder() { fs::current_path(before); }
    } in_work(work.path());
    for (const char* name : {"t.wav", "a:b.wav"}) fs::copy_file(inputs->talk, work / name);
    struct Case {
        const char* input;
        const char* output;
    } cases[] = {{"t.wav", "t-enhanced.wav"}, {"a:b.wav", "a-b-enhanced.wav"}};
    for (const auto& c : cases) {
        auto r = run(request(c.input, Enhance{-16}));
        ASSERT_TRUE(r.ok()) << c.input << ": " << r.error();
        EXPECT_EQ(*r, Outputs{at(c.output)});
        EXPECT_NEAR(media_seconds(at(c.output)), 1.0, 0.05);
    }
}

// A folder already taking the natural name pushes the job on to the next name, with -2 added
// before the extension.
TEST_F(ExecuteJob, NamesAroundFilesAlreadyThere) {
    fs::create_directories(out / "song-enhanced.wav");
    auto r = run(request(inputs->song, Enhance{-16}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, Outputs{at("song-enhanced-2.wav")});
}

}  // namespace
}  // namespace qa
