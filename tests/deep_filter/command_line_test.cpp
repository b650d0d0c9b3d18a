// The deep-filter program as the app runs it: arguments, files, exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "signals.h"
#include "wav_file.h"

namespace deep_filter {
namespace {

namespace fs = std::filesystem;

// The child's exit code, or -1 when it ended by a signal, and all it wrote to stderr.
struct Outcome {
    int exit_code;
    std::string stderr_text;
};

// Forks a child that runs DEEP_FILTER_EXE with args after argv[0], its stderr sent to stderr_fd;
// stdin and stdout are inherited.
pid_t start_deep_filter(const std::vector<std::string>& args, int stderr_fd) {
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 clears close-on-exec on the new descriptor, so stderr survives execv while the
        // O_CLOEXEC pipe ends close in the new program.
        dup2(stderr_fd, STDERR_FILENO);
        // execv takes non-const char pointers but does not change the strings.
        std::vector<char*> argv{const_cast<char*>(DEEP_FILTER_EXE)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(DEEP_FILTER_EXE, argv.data());
        // 127 marks a failed exec; _exit keeps the child from running the test process's exit
        // handlers.
        _exit(127);
    }
    return pid;
}

Outcome run_deep_filter(const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = start_deep_filter(args, pipe_fds[1]);
    // The parent must drop its write end, or read never sees end of file while the child runs.
    close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    // Reads until every writer has closed stderr or read fails, then reaps the child.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Scales floats to 16-bit PCM with clamping: 0.5 gives 16384, 1.0 gives 32768 clamped to 32767,
// -1.0 gives -32768. Samples are interleaved by channel.
WavData pcm(const std::vector<float>& samples, int channels, int rate = 48000) {
    WavData data{rate, channels, std::vector<std::int16_t>(samples.size())};
    for (std::size_t i = 0; i < samples.size(); ++i)
        data.samples[i] = std::int16_t(std::lrint(std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f)));
    return data;
}

// File names only, in directory order, which only one-entry or empty lists make predictable.
std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
    return out;
}

class CommandLine : public testing::Test {
protected:
    // Each test gets a fresh folder from mkdtemp, holding an empty "out" subfolder for
    // deep-filter's -o.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "deep-filter-test-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, hence the mutable buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directory(out());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path input(const std::string& name) const { return root_ / name; }
    fs::path out() const { return root_ / "out"; }

private:
    fs::path root_;
};

// Stereo input: speech plus faint noise on the left, faint noise only on the right. The output
// must keep the name and file format, and the rate, channels and frame count.
TEST_F(CommandLine, WritesTheInputNameInTheOutputFolderInTheSameFormat) {
    const std::vector<float> speech = test::speech_like(1.0, 20);
    const std::vector<float> noise = test::white_noise(speech.size() * 2, 21);
    std::vector<float> stereo(2 * speech.size());
    for (std::size_t i = 0; i < speech.size(); ++i) {
        // Even indices are the left channel, odd ones the right.
        stereo[2 * i] = speech[i] + 0.05f * noise[2 * i];
        stereo[2 * i + 1] = 0.05f * noise[2 * i + 1];
    }
    write_wav_file(input("take 1.wav"), pcm(stereo, 2));

    const Outcome run = run_deep_filter({"-D", "-a", "100", "-o", out().string(), input("take 1.wav").string()});
    EXPECT_EQ(run.exit_code, 0);
    // A successful run prints nothing on stderr.
    EXPECT_EQ(run.stderr_text, "");
    EXPECT_EQ(files_in(out()), std::vector<fs::path>{"take 1.wav"});
    WavReader reader(out() / "take 1.wav");
    EXPECT_EQ(reader.info().format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(reader.info().samplerate, 48000);
    EXPECT_EQ(reader.info().channels, 2);
    EXPECT_EQ(reader.info().frames, sf_count_t(speech.size()));
}

// With a limit of 0 the output samples must equal the input bit for bit.
TEST_F(CommandLine, ZeroLimitCopiesTheSamples) {
    const WavData original = pcm(test::speech_like(1.0, 22), 1);
    write_wav_file(input("voice.wav"), original);
    ASSERT_EQ(run_deep_filter({"-D", "-a", "0", "-o", out().string(), input("voice.wav").string()}).exit_code, 0);
    EXPECT_EQ(read_wav_file(out() / "voice.wav").samples, original.samples);
}

// Speech driven past full scale, so the input is clipped flat and the output
// reaches full scale too: it must saturate there, never wrap.
TEST_F(CommandLine, FullScaleInputSaturatesInsteadOfWrapping) {
    std::vector<float> loud = test::speech_like(2.0, 23);
    const std::vector<float> noise = test::white_noise(loud.size(), 24);
    // 2.5 times the speech drives many samples past full scale, where pcm clamps them.
    for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = 2.5f * loud[i] + 0.01f * noise[i];
    const WavData original = pcm(loud, 1);
    write_wav_file(input("loud.wav"), original);
    ASSERT_EQ(run_deep_filter({"-D", "-a", "100", "-o", out().string(), input("loud.wav").string()}).exit_code, 0);
    const WavData cleaned = read_wav_file(out() / "loud.wav");
    // Equal counts let the loop compare sample for sample.
    ASSERT_EQ(cleaned.samples.size(), original.samples.size());
    std::size_t at_full_scale = 0;
    for (std::size_t i = 0; i < original.samples.size(); ++i) {
        const int in = original.samples[i], out = cleaned.samples[i];
        if (out == 32767 || out == -32768) ++at_full_scale;
        // A wrapped sample lands near the opposite end of the range.
        ASSERT_LT(std::abs(out - in), 32768) << "sample " << i << ": " << in << " became " << out;
    }
    // At least one output sample must sit at full scale, so saturation was really exercised.
    EXPECT_GT(at_full_scale, 0u);
}

// The app stops a run with SIGKILL; the output folder must not keep half a file.
TEST_F(CommandLine, KilledRunLeavesNothingInTheOutputFolder) {
    // A long input keeps the run going until the kill arrives.
    write_wav_file(input("long.wav"), pcm(test::white_noise(std::size_t(180 * test::RATE), 25), 1, 48000));
    // Nobody reads stderr here, so it goes to /dev/null.
    const int dev_null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid =
        start_deep_filter({"-D", "-a", "100", "-o", out().string(), input("long.wav").string()}, dev_null);
    close(dev_null);

    // Kill it once it holds a file in the output folder.
    const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
    // Scans the child's descriptors under /proc, which is Linux-specific, for one whose target
    // lies in the output folder. The error_code forms keep a vanished descriptor from throwing.
    const auto writing = [&] {
        std::error_code error;
        for (const auto& fd : fs::directory_iterator(fds, error)) {
            if (fs::read_symlink(fd.path(), error).string().starts_with(out().string())) return true;
        }
        return false;
    };
    // Polls every half millisecond for up to 10 seconds; the kill is sent even when no file showed
    // up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!writing() && std::chrono::steady_clock::now() < deadline) usleep(500);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit means the run finished first, so the check below would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "finished before it could be stopped";
    // No file may remain, whether partial or temporary.
    EXPECT_TRUE(files_in(out()).empty());
}

struct BadCase {
    std::string name;
    // In the arguments IN stands for the input file made by `make_input`, and
    // a leading OUT for the output folder.
    std::vector<std::string> args;
    // Creates whatever sits at the input path; nothing leaves it missing.
    void (*make_input)(const fs::path& path);
};

// Makes gtest print the case name instead of the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// 4800 mono samples at 48000 Hz, a valid input; each maker below changes one property of it.
void valid_wav(const fs::path& path) { write_wav_file(path, pcm(test::white_noise(4800, 24), 1)); }
void wav_at_44100(const fs::path& path) { write_wav_file(path, pcm(test::white_noise(4410, 25), 1, 44100)); }
void wav_24_bit(const fs::path& path) {
    write_wav_file(path, pcm(test::white_noise(4800, 26), 1), SF_FORMAT_WAV | SF_FORMAT_PCM_24);
}
void flac(const fs::path& path) {
    write_wav_file(path, pcm(test::white_noise(4800, 27), 1), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
}
// Text under a .wav name, since the input path is always in.wav.
void text_file(const fs::path& path) { std::ofstream(path) << "not audio\n"; }
void nothing(const fs::path&) {}

// Joins the temporary-folder fixture with a BadCase parameter.
class RejectsBadUse : public CommandLine, public testing::WithParamInterface<BadCase> {};

TEST_P(RejectsBadUse, FailsWithOneLineAndWritesNothing) {
    const fs::path in = input("in.wav");
    GetParam().make_input(in);
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(arg == "IN" ? in.string() : arg.starts_with("OUT") ? out().string() + arg.substr(3) : arg);

    const Outcome run = run_deep_filter(args);
    EXPECT_NE(run.exit_code, 0);
    ASSERT_FALSE(run.stderr_text.empty());
    // Exactly one line: the only newline is the last character.
    EXPECT_EQ(run.stderr_text.find('\n'), run.stderr_text.size() - 1) << run.stderr_text;
    EXPECT_TRUE(run.stderr_text.starts_with("deep-filter: ")) << run.stderr_text;
    // A refused run must leave the output folder empty.
    EXPECT_TRUE(files_in(out()).empty());
}

// Each case differs from a valid run in one way; the lambda names every instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectsBadUse,
    testing::Values(BadCase{"NoArguments", {}, valid_wav},
                    BadCase{"MissingD", {"-a", "10", "-o", "OUT", "IN"}, valid_wav},
                    BadCase{"MissingLimit", {"-D", "-o", "OUT", "IN"}, valid_wav},
                    BadCase{"LimitWithoutValue", {"-D", "-o", "OUT", "IN", "-a"}, valid_wav},
                    BadCase{"LimitAbove100", {"-D", "-a", "101", "-o", "OUT", "IN"}, valid_wav},
                    BadCase{"NegativeLimit", {"-D", "-a", "-1", "-o", "OUT", "IN"}, valid_wav},
                    BadCase{"FractionalLimit", {"-D", "-a", "5.5", "-o", "OUT", "IN"}, valid_wav},
                    BadCase{"WordAsLimit", {"-D", "-a", "max", "-o", "OUT", "IN"}, valid_wav},
                    BadCase{"MissingFolder", {"-D", "-a", "10", "IN"}, valid_wav},
                    BadCase{"UnknownOption", {"-D", "-x", "-a", "10", "-o", "OUT", "IN"}, valid_wav},
                    BadCase{"TwoInputs", {"-D", "-a", "10", "-o", "OUT", "IN", "IN"}, valid_wav},
                    BadCase{"NoInput", {"-D", "-a", "10", "-o", "OUT"}, valid_wav},
                    BadCase{"MissingInputFile", {"-D", "-a", "10", "-o", "OUT", "IN"}, nothing},
                    BadCase{"TextFile", {"-D", "-a", "10", "-o", "OUT", "IN"}, text_file},
                    BadCase{"Flac", {"-D", "-a", "10", "-o", "OUT", "IN"}, flac},
                    BadCase{"Rate44100", {"-D", "-a", "10", "-o", "OUT", "IN"}, wav_at_44100},
                    BadCase{"Pcm24", {"-D", "-a", "10", "-o", "OUT", "IN"}, wav_24_bit},
                    BadCase{"MissingOutputFolder", {"-D", "-a", "10", "-o", "OUT/none", "IN"}, valid_wav},
                    BadCase{"OutputFolderIsAFile", {"-D", "-a", "10", "-o", "IN", "IN"}, valid_wav},
                    // Not writable even for root.
                    BadCase{"UnwritableFolder", {"-D", "-a", "10", "-o", "/proc", "IN"}, valid_wav}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace deep_filter
