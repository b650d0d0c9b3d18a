// Job overhead: a Convert of a 10-minute file through run_job against the same
// ffmpeg command run directly, as the ratio of the medians of a few runs.
//
// Build: cmake --build build --target job_overhead_bench
// Run:   build/bench/job_overhead_bench [runs]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/ffmpeg_args.h"
#include "jobs/run_job.h"
#include "shell/app_handle.h"
#include "tools/find_ffmpeg.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Counts progress events and ignores everything else a window would do.
class HeadlessApp final : public qa::AppHandle {
public:
    // Every event is counted, whatever its name or payload; main reports the total after all runs.
    void emit(std::string_view, std::string) override { ++events; }
    void allow_asset(std::string) override {}
    std::atomic<int> events{0};

protected:
    std::shared_ptr<void> find_state(std::type_index) override { return nullptr; }
    void put_state(std::type_index, std::shared_ptr<void>) override {}
};

// Turns each outcome into a string on the promise; a rejection starts with "error", which main
// checks. It holds a reference, so the promise must outlive it.
class PromiseResponder final : public qa::Responder {
public:
    explicit PromiseResponder(std::promise<std::string>& p) : p_(p) {}
    void resolve_json(std::string text) override { p_.set_value(text); }
    void resolve_bytes(qa::Bytes) override { p_.set_value("bytes"); }
    void reject(std::string text) override { p_.set_value("error " + text); }

private:
    std::promise<std::string>& p_;
};

// Runs argv[0] as a path (execv does no PATH search), with standard output on /dev/null. A failed
// exec exits with 127, which is then returned.
int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The progress report goes to standard output; a job reads it, here nobody does.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // The upper middle element when the count is even.
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const auto ffmpeg = qa::find_ffmpeg();
    if (!ffmpeg) {
        std::fprintf(stderr, "ffmpeg was not found\n");
        return 1;
    }
    // The process id keeps simultaneous runs from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("job-overhead-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string input = (dir / "ten-minutes.wav").string();
    // A 10-minute stereo sine at 44.1 kHz as the input for both paths.
    if (run({*ffmpeg, "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=600:sample_rate=44100",
             "-ac", "2", "-y", input}) != 0)
        return 1;

    HeadlessApp app;
    std::vector<double> direct, job;
    for (int i = 0; i < runs; ++i) {
        // The same command the job builds: common arguments, input, codec, output.
        std::vector<std::string> cmd{*ffmpeg};
        for (auto a : qa::FFMPEG_COMMON_ARGS) cmd.emplace_back(a);
        for (auto a : {std::string("-i"), input}) cmd.push_back(a);
        for (auto& a : qa::codec_args("mp3", std::nullopt)) cmd.push_back(a);
        cmd.push_back((dir / "direct.mp3").string());
        auto t0 = Clock::now();
        run(cmd);
        direct.push_back(std::chrono::duration<double>(Clock::now() - t0).count());

        // Emptied before each job, so every job starts from an empty output folder.
        fs::remove_all(dir / "out");
        std::promise<std::string> answered;
        qa::Invoke call;
        call.command = "run_job";
        call.payload = nlohmann::json{{"id", "bench"},
                                      {"input", input},
                                      {"outputDir", (dir / "out").string()},
                                      {"action", {{"kind", "convert"}, {"format", "mp3"}}}};
        call.answer = qa::Answer(std::make_unique<PromiseResponder>(answered));
        call.app = &app;
        // The job's time runs until its answer arrives, because the future blocks until the
        // responder sets a value.
        t0 = Clock::now();
        qa::run_job(call);
        std::string answer = answered.get_future().get();
        job.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (answer.starts_with("error")) {
            std::fprintf(stderr, "the job failed: %s\n", answer.c_str());
            return 1;
        }
    }
    fs::remove_all(dir);
    std::printf("direct ffmpeg: median %.3f s over %d runs\n", median(direct), runs);
    // The event count covers all runs together, not one.
    std::printf("run_job:       median %.3f s over %d runs (%d progress events in all)\n", median(job), runs,
                app.events.load());
    std::printf("ratio of medians: %.4f\n", median(job) / median(direct));
}
