/*
 * Tests for `analyse_file` and `analyse_with`, which probe a file's duration through ffmpeg and
 * then decode it to mono 16 kHz 32-bit float. Some tests run the real ffmpeg at `QA_FFMPEG` on a
 * generated 3-second sine. The others use shell-script fakes that print an ffmpeg-style duration
 * line and then act out a chosen decode. Each test gets a fresh temporary directory, which is
 * removed afterwards. Between them they check the step and spectrogram numbers, identical answers
 * from concurrent runs, the exact decode command, the error texts, that a full error pipe does not
 * stall the decode, huge header durations, and killing a decode that runs on.
 */
#include "analyze/analyse_file.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qa {
namespace {

namespace fs = std::filesystem;

class AnalyseFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "analyse-file-XXXXXX").string();
        // `mkdtemp` replaces the X's in place, so it needs the string's writable buffer.
        dir = ::mkdtemp(pattern.data());
        audio = (dir / "take.wav").string();
        // The fakes never open this file; it exists only so there is a path to pass.
        std::ofstream(audio) << "not read by the fakes";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A stand-in for ffmpeg: the probe prints the given duration text the way
    // ffmpeg describes its input; the decode (the run with "f32le") runs the
    // given shell commands.
    std::string fake_ffmpeg(const std::string& duration_text, const std::string& decode) {
        // `" $* "` pads the argument list so that `" f32le "` matches only as a whole word. Any
        // other run is taken as the probe: it writes the header text to stderr and exits 1.
        const fs::path path = dir / "fake-ffmpeg";
        std::ofstream(path) << "#!/bin/sh\n"
                               "case \" $* \" in\n"
                               "*\" f32le \"*) ;;\n"
                               "*) echo \"Input #0, wav, from '$4':\" >&2\n"
                               "   echo '  Duration: "
                            << duration_text
                            << ", bitrate: 705 kb/s' >&2\n"
                               "   exit 1 ;;\n"
                               "esac\n"
                            << decode << "\n";
        // `owner_all` includes execute, so the script can be run as the program.
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    std::string error_of(const std::optional<std::string>& ffmpeg, const std::string& path) {
        auto analysis = analyse_with(ffmpeg, path);
        // Gives "no error" on success, so an unexpected success shows up as a readable mismatch.
        if (analysis) return "no error";
        return analysis.error();
    }

    std::string make_sine(const std::string& name) {
        const std::string path = (dir / name).string();
        const std::string command = std::string(QA_FFMPEG) +
                                    " -nostdin -loglevel error -f lavfi -i sine=frequency=1000:duration=3 '" + path + "'";
        // EXPECT, not ASSERT: gtest's fatal assertions only work in functions that return void.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    }

    fs::path dir;
    std::string audio;
};

std::vector<std::uint8_t> base64_bytes(const std::string& text) {
    // The base64 text's length is an upper bound on the decoded size; `length` then trims the
    // buffer to the real size.
    std::vector<std::uint8_t> bytes(text.size());
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    bytes.resize(length);
    return bytes;
}

TEST_F(AnalyseFile, ARealFileGivesItsLengthStepsAndTone) {
    auto analysis = analyse_file(make_sine("sine.wav"));
    ASSERT_TRUE(analysis.ok()) << analysis.error();
    EXPECT_EQ(analysis->duration, 3.0);
    // 48,000 samples at a hop of 128 and a block of 512: 372 full steps and
    // one on the last 384 samples.
    EXPECT_EQ(analysis->steps, 373u);
    EXPECT_EQ(analysis->peaks.size(), 373u);
    EXPECT_EQ(analysis->bins, 128u);
    // 0.008 s is the hop of 128 samples at 16,000 Hz.
    EXPECT_EQ(analysis->step_seconds, 0.008);
    const auto bytes = base64_bytes(analysis->spectrogram);
    ASSERT_EQ(bytes.size(), 373u * SPECTRUM_BINS);
    // 1,000 Hz is bin 32, which value 15 covers with bin 31.
    for (std::size_t step = 10; step < 360; step += 50) {
        const auto column = bytes.begin() + static_cast<std::ptrdiff_t>(step * SPECTRUM_BINS);
        const auto loudest = std::max_element(column, column + SPECTRUM_BINS) - column;
        EXPECT_EQ(loudest, 15) << "step " << step;
        EXPECT_GE(column[15], 250) << "step " << step;
        EXPECT_NEAR(analysis->peaks[step], 0.125f, 0.01f) << "step " << step;  // lavfi's sine has amplitude 1/8
    }
}

TEST_F(AnalyseFile, SeveralAnalysesAtOnceGiveTheSameAnswer) {
    const std::string sine = make_sine("sine.wav");
    std::vector<std::string> answers(4);
    std::vector<std::thread> threads;
    for (auto& answer : answers)
        threads.emplace_back([&] {
            auto analysis = analyse_with(QA_FFMPEG, sine);
            // Each thread writes only its own element, and `answers` is sized before any thread
            // starts, so the references stay valid.
            answer = analysis ? analysis_json(*analysis) : analysis.error();
        });
    for (auto& t : threads) t.join();
    for (const auto& answer : answers) EXPECT_EQ(answer, answers[0]);
    EXPECT_TRUE(answers[0].starts_with(R"({"duration":3.0,"steps":373,)")) << answers[0].substr(0, 80);
}

TEST_F(AnalyseFile, WithoutFfmpegNothingRuns) {
    EXPECT_EQ(error_of(std::nullopt, audio), "ffmpeg was not found");
}

TEST_F(AnalyseFile, AFileFfmpegCannotOpenFailsInTheProbe) {
    EXPECT_EQ(error_of(QA_FFMPEG, (dir / "gone.wav").string()), "Could not read the file length");
}

TEST_F(AnalyseFile, TheDecodeCommandIsFixed) {
    // The fake decode echoes its arguments to stderr and fails, so the error text shows the exact
    // command.
    const std::string ffmpeg = fake_ffmpeg("00:00:01.00", "echo \"$@\" >&2; exit 1");
    EXPECT_EQ(error_of(ffmpeg, audio),
              "ffmpeg failed: -nostdin -loglevel error -i " + audio + " -f f32le -ac 1 -ar 16000 -");
    // A relative path with a colon must not be read as a protocol.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    const std::string relative = error_of(ffmpeg, "take:1.wav");
    // The working directory is put back before the check, so a failure does not leave it changed.
    fs::current_path(previous);
    EXPECT_EQ(relative, "ffmpeg failed: -nostdin -loglevel error -i " + (dir / "take:1.wav").string() +
                            " -f f32le -ac 1 -ar 16000 -");
}

TEST_F(AnalyseFile, TheDecodeInheritsStandardInput) {
    const std::string own = fs::read_symlink("/proc/self/fd/0").string();
    // The child shell reports its own fd 0 through stderr, and that must be the test's own
    // standard input.
    EXPECT_EQ(error_of(fake_ffmpeg("00:00:01.00", "readlink /proc/$$/fd/0 >&2; exit 1"), audio),
              "ffmpeg failed: " + own);
}

TEST_F(AnalyseFile, AFailedDecodeAnswersItsTrimmedErrorOutput) {
    struct Case {
        const char* decode;
        std::string message;
    } cases[] = {
        {"exit 1", "ffmpeg failed: "},
        {"head -c 64000 /dev/zero; exit 3", "ffmpeg failed: "},
        {"printf ' \\t take.wav: Invalid data found\\n\\n' >&2; exit 1", "ffmpeg failed: take.wav: Invalid data found"},
        {"printf '\\343\\200\\200a\\nb\\302\\240' >&2; exit 1", "ffmpeg failed: a\nb"},  // Unicode white space
        {"printf 'bad \\377 text' >&2; exit 1", "ffmpeg failed: "},                     // not UTF-8
        {"echo dying >&2; kill -9 $$", "ffmpeg failed: dying"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(fake_ffmpeg("00:00:01.00", c.decode), audio), c.message) << c.decode;
}

TEST_F(AnalyseFile, AFullErrorPipeNeverStallsTheDecode) {
    // Far more error output than a pipe holds, before and between the samples.
    const std::string ffmpeg = fake_ffmpeg("00:00:01.00",
                                           "head -c 300000 /dev/zero | tr '\\0' e >&2\n"
                                           "head -c 32000 /dev/zero\n"
                                           "head -c 300000 /dev/zero | tr '\\0' e >&2\n"
                                           "head -c 32000 /dev/zero\n"
                                           "exit 0");
    auto analysis = analyse_with(ffmpeg, audio);
    ASSERT_TRUE(analysis.ok()) << analysis.error().substr(0, 100);
    EXPECT_EQ(analysis->steps, 123u);  // 16,000 samples: 122 full steps and one on the last 384
}

TEST_F(AnalyseFile, ADecodeThatCannotStartFails) {
    // The probe runs, then takes away the right to run the program again.
    const std::string ffmpeg = fake_ffmpeg("00:00:01.00", "exit 0");
    // The probe works once and then clears the script's execute bits, so only the decode run fails
    // to start (EACCES, os error 13).
    std::ofstream(dir / "probe-then-lock") << "#!/bin/sh\n"
                                              "echo '  Duration: 00:00:01.00, bitrate: 1 kb/s' >&2\n"
                                              "chmod a-x \"$0\"\n";
    const fs::path locking = dir / "probe-then-lock";
    fs::permissions(locking, fs::perms::owner_all);
    EXPECT_EQ(error_of(locking.string(), audio), "ffmpeg failed to start: Permission denied (os error 13)");
}

TEST_F(AnalyseFile, AHeaderClaimingFarTooMuchReservesNothingForIt) {
    struct Case {
        const char* duration_text;
        double step_seconds;
    } cases[] = {
        {"10:00:00.00", 22.5},
        // A block of about 3.6e12 samples: buffering it would need 14 TB.
        {"99999999:00:00.00", 224999997.75},
    };
    for (const auto& c : cases) {
        auto analysis = analyse_with(fake_ffmpeg(c.duration_text, "head -c 64000 /dev/zero"), audio);
        ASSERT_TRUE(analysis.ok()) << analysis.error();
        // 16,000 silent samples fit inside one step of this size, so there is one step with a peak
        // of zero.
        EXPECT_EQ(analysis->steps, 1u) << c.duration_text;
        EXPECT_EQ(analysis->step_seconds, c.step_seconds) << c.duration_text;
        EXPECT_EQ(analysis->peaks, std::vector<float>{0.0f});
        EXPECT_EQ(analysis->spectrogram.size(), 172u);
    }
}

TEST_F(AnalyseFile, ADecodeFarLongerThanItsHeaderEndsAtTheLimit) {
    // Endless output, and a child that would live on after its output pipe
    // closes: the analysis must kill and reap it rather than wait for it.
    const fs::path pid_file = dir / "decode.pid";
    const std::string ffmpeg =
        fake_ffmpeg("00:00:01.00", "echo $$ > '" + pid_file.string() + "'; trap '' PIPE; cat /dev/zero; exec sleep 600");
    EXPECT_EQ(error_of(ffmpeg, audio), "The file is much longer than its header says");
    std::string pid;
    std::ifstream(pid_file) >> pid;
    ASSERT_FALSE(pid.empty());
    // A dead but unreaped child still has a /proc entry, so a missing entry means it was killed
    // and reaped.
    EXPECT_FALSE(fs::exists("/proc/" + pid)) << "the decode is still there";
}

}  // namespace
}  // namespace qa
