// How analyse_file compares with ffmpeg's decode alone, and how much memory
// an analysis takes, on a 1-hour 44.1 kHz stereo file.
//
// Build the analyse_bench target, then run
//     build/bench/analyse_bench [FILE] [RUNS]
// Without FILE it makes a 1-hour WAV (about 635 MB) in a temporary folder
// and removes it afterwards. RUNS (default 5) timed runs of each, alternating
// after one untimed run of each that fills the page cache. Goals: a ratio of
// medians of at most 1.05, and a peak resident size under 20 MiB.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analyze/analyse_file.h"
#include "tools/find_ffmpeg.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the program with standard output on /dev/null; its exit code.
int run_quietly(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Times {
    double wall, cpu;  // cpu: this process and its ended children, user and system
};

Times times_of(const auto& work) {
    const double cpu_before = cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    work();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {wall, cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN) - cpu_before};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One analysis in this process, then its own peak resident size (ffmpeg's
// is not counted: RUSAGE_SELF leaves children out).
int peak_memory_mode(const std::string& file) {
    auto analysis = qa::analyse_file(file);
    if (!analysis) {
        std::fprintf(stderr, "analysis failed: %s\n", analysis.error().c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

std::optional<long> peak_memory_kib(const std::string& file) {
    const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' --peak-memory '" + file + "'";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return std::nullopt;
    long kib = 0;
    const bool read = std::fscanf(out, "%ld", &kib) == 1;
    return pclose(out) == 0 && read ? std::optional<long>(kib) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak-memory") return peak_memory_mode(argv[2]);

    const auto ffmpeg = qa::find_ffmpeg();
    if (!ffmpeg) {
        std::fprintf(stderr, "ffmpeg was not found\n");
        return 1;
    }
    std::optional<fs::path> made_folder;
    std::string file;
    if (argc > 1) {
        file = argv[1];
    } else {
        std::string pattern = (fs::temp_directory_path() / "analyse-bench-XXXXXX").string();
        made_folder = mkdtemp(pattern.data());
        file = (*made_folder / "hour.wav").string();
        std::printf("making %s ...\n", file.c_str());
        std::fflush(stdout);
        const int made = run_quietly(*ffmpeg, {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                               "sine=frequency=440:sample_rate=44100:duration=3600", "-f", "lavfi", "-i",
                                               "anoisesrc=colour=pink:sample_rate=44100:duration=3600:amplitude=0.1",
                                               "-filter_complex", "[0][1]amerge=inputs=2", "-c:a", "pcm_s16le", file});
        if (made != 0) {
            std::fprintf(stderr, "could not make the file\n");
            return 1;
        }
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::vector<std::string> decode{"-nostdin", "-loglevel", "error", "-i", file, "-f", "f32le",
                                          "-ac", "1", "-ar", "16000", "-"};

    std::size_t steps = 0;
    std::string failure;
    auto analyse = [&] {
        auto analysis = qa::analyse_file(file);
        if (analysis)
            steps = analysis->steps;
        else
            failure = "analysis failed: " + analysis.error();
    };
    auto decode_only = [&] {
        if (run_quietly(*ffmpeg, decode) != 0) failure = "ffmpeg failed";
    };
    times_of(analyse);
    times_of(decode_only);
    std::vector<Times> analysis_times, decode_times;
    for (int i = 0; i < runs; ++i) {
        analysis_times.push_back(times_of(analyse));
        decode_times.push_back(times_of(decode_only));
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        if (made_folder) fs::remove_all(*made_folder);
        return 1;
    }
    const auto medians = [](const std::vector<Times>& t) {
        std::vector<double> wall, cpu;
        for (const Times& x : t) {
            wall.push_back(x.wall);
            cpu.push_back(x.cpu);
        }
        return Times{median(wall), median(cpu)};
    };
    const Times a = medians(analysis_times), d = medians(decode_times);
    std::printf("file: %s (%zu steps)\n", file.c_str(), steps);
    for (int i = 0; i < runs; ++i)
        std::printf("run %d: analyse_file %.3f s (cpu %.3f s), ffmpeg decode %.3f s (cpu %.3f s)\n", i + 1,
                    analysis_times[i].wall, analysis_times[i].cpu, decode_times[i].wall, decode_times[i].cpu);
    std::printf("medians: analyse_file %.3f s, ffmpeg decode %.3f s, ratio %.3f (goal <= 1.05)\n", a.wall, d.wall,
                a.wall / d.wall);
    // Processor time tells the work added to ffmpeg's (the probe, the pipe,
    // the analysis) apart from waiting for a busy machine.
    std::printf("cpu medians: analyse_file %.3f s (probe, decode and analysis), ffmpeg decode %.3f s, ratio %.3f\n",
                a.cpu, d.cpu, a.cpu / d.cpu);

    if (const auto kib = peak_memory_kib(file))
        std::printf("peak resident size of one analysis: %.1f MiB (goal < 20 MiB)\n", static_cast<double>(*kib) / 1024);
    else
        std::printf("peak resident size: could not be measured\n");

    if (made_folder) fs::remove_all(*made_folder);
    return 0;
}
