/*
 * Tests for `suppress` and the streaming `Suppressor`, run on speech-like sound and noises
 * generated by signals.h at 48 kHz; the third argument is the attenuation limit in dB, and 0 turns
 * suppression off. Most tests compare outputs bit for bit, such as a mono run against one channel
 * of a stereo run, or a chunked stream against one whole-buffer call. The rest check measures:
 * SI-SDR gain at 5 dB SNR, the power drop on noise alone against the limit, and that the cleaned
 * speech lines up best at lag zero. The last test checks `si_sdr_db` itself.
 */
#include "suppressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "si_sdr.h"
#include "signals.h"

namespace deep_filter {
namespace {

using test::db;
using test::mean_power;

// A named noise generator; `make` takes a length in samples, and each case fixes its own seed so
// every run hears the same noise.
struct NoiseCase {
    std::string name;
    std::vector<float> (*make)(std::size_t length);
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class ReducesNoise : public testing::TestWithParam<NoiseCase> {};

TEST_P(ReducesNoise, RaisesSiSdrOfSpeechAtFiveDbSnr) {
    const std::vector<float> speech = test::speech_like(6.0, 1);
    // `mix` scales the noise so that its power is the speech power divided by 10^0.5, which gives
    // 5 dB SNR.
    const std::vector<float> noisy = test::mix(speech, GetParam().make(speech.size()), 5.0);
    const std::vector<float> cleaned = suppress(noisy, 1, 100.0f);
    // The cleaned output must score more than 3 dB better than the noisy input against the clean
    // speech.
    EXPECT_GT(si_sdr_db(speech, cleaned) - si_sdr_db(speech, noisy), 3.0);
}

// The name generator makes the case names read like `.../white`, `.../brown` and `.../hum`.
INSTANTIATE_TEST_SUITE_P(Noises, ReducesNoise,
                         testing::Values(NoiseCase{"white", [](std::size_t n) { return test::white_noise(n, 2); }},
                                         NoiseCase{"brown", [](std::size_t n) { return test::brown_noise(n, 3); }},
                                         NoiseCase{"hum", [](std::size_t n) { return test::hum(n); }}),
                         [](const auto& info) { return info.param.name; });

TEST(Suppressor, ZeroLimitReturnsTheSamplesUnchanged) {
    const std::vector<float> speech = test::speech_like(1.5, 4);
    // 2 × 30,001 samples: 30,001 interleaved frames of two channels.
    const std::vector<float> stereo = test::white_noise(2 * 30001, 5);
    // The comparison is exact, so a limit of zero must not even round the samples.
    EXPECT_EQ(suppress(speech, 1, 0.0f), speech);
    EXPECT_EQ(suppress(stereo, 2, 0.0f), stereo);
}

class KeepsLength : public testing::TestWithParam<std::size_t> {};

// Around one frame, one hop and the two-second pre-roll, where the tail
// handling changes.
TEST_P(KeepsLength, OutputIsExactlyAsLongAsInput) {
    const std::vector<float> input = test::white_noise(GetParam(), 6);
    EXPECT_EQ(suppress(input, 1, 100.0f).size(), input.size());
}

INSTANTIATE_TEST_SUITE_P(Lengths, KeepsLength,
                         testing::Values(0, 1, 511, 513, 1023, 2047, 2049, 48001, 95743, 95744, 95745, 96001));

// A one-sample shift would show as a better match at another lag.
TEST(Suppressor, OutputIsNotShiftedInTime) {
    const std::vector<float> speech = test::speech_like(3.0, 7);
    const std::vector<float> cleaned =
        suppress(test::mix(speech, test::white_noise(speech.size(), 8), 10.0), 1, 100.0f);
    const auto correlation = [&](long lag) {
        double sum = 0.0;
        // Starting at max(0, -lag) keeps `i + lag` from going negative, and both bounds keep the
        // sum inside the overlap of the two buffers.
        for (long i = std::max(0L, -lag); i < long(speech.size()) && i + lag < long(cleaned.size()); ++i)
            sum += double(speech[std::size_t(i)]) * cleaned[std::size_t(i + lag)];
        return sum;
    };
    const double at_zero = correlation(0);
    // ±2048 samples is about ±43 ms at 48 kHz. Lag zero must be the strict maximum, and ASSERT
    // stops at the first lag that matches as well or better.
    for (long lag = -2048; lag <= 2048; ++lag) {
        if (lag != 0) {
            ASSERT_LT(correlation(lag), at_zero) << "lag " << lag;
        }
    }
}

TEST(Suppressor, StreamingInAnyChunksGivesTheSameOutput) {
    const std::vector<float> speech = test::speech_like(4.0, 9);
    const std::vector<float> input = test::mix(speech, test::white_noise(speech.size(), 10), 5.0);
    const std::vector<float> whole = suppress(input, 1, 100.0f);

    // Seed 11 repeats the chunk sizes. `% 3000` gives 0 to 2999, so empty chunks are fed too.
    std::mt19937 random(11);
    Suppressor suppressor(1, 100.0f);
    std::vector<float> streamed;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t chunk = std::min(input.size() - at, std::size_t(random() % 3000));
        suppressor.process(std::span(input).subspan(at, chunk), streamed);
        // Output never runs ahead of input: after `at + chunk` samples have gone in, at most that
        // many have come out.
        EXPECT_LE(streamed.size(), at + chunk);
        at += chunk;
    }
    // `finish` flushes the samples still held back, and then the stream must equal the one-call
    // result exactly.
    suppressor.finish(streamed);
    EXPECT_EQ(streamed, whole);
}

TEST(Suppressor, ChannelsStayApartAndInPlace) {
    const std::vector<float> speech = test::speech_like(3.0, 12);
    const std::vector<float> left = test::mix(speech, test::white_noise(speech.size(), 13), 5.0);
    // The right channel is brown noise with no speech, so it differs from the left in both content
    // and noise kind.
    const std::vector<float> right = test::brown_noise(speech.size(), 14);
    std::vector<float> stereo(2 * speech.size());
    for (std::size_t i = 0; i < speech.size(); ++i) {
        stereo[2 * i] = left[i];
        stereo[2 * i + 1] = right[i];
    }
    const std::vector<float> out = suppress(stereo, 2, 100.0f);
    const std::vector<float> left_alone = suppress(left, 1, 100.0f);
    const std::vector<float> right_alone = suppress(right, 1, 100.0f);
    ASSERT_EQ(out.size(), stereo.size());
    for (std::size_t i = 0; i < speech.size(); ++i) {
        // Each interleaved channel must equal its own mono run exactly, which rules out crosstalk
        // and swapped channels.
        ASSERT_EQ(out[2 * i], left_alone[i]) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], right_alone[i]) << "frame " << i;
    }
}

// `least_db` and `most_db` bound the measured power drop for a given `limit_db`.
struct LimitCase {
    float limit_db;
    double least_db;
    double most_db;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << "-a " << c.limit_db; }

class CapsAttenuation : public testing::TestWithParam<LimitCase> {};

// Noise alone is what the suppressor removes most, so it shows the cap.
TEST_P(CapsAttenuation, NoiseAloneDropsByUpToTheLimit) {
    const std::vector<float> noise = test::white_noise(std::size_t(4 * test::RATE), 15);
    // The drop is 10·log10(input power / output power); for example, output at 1/16 of the input's
    // power is about 12 dB.
    const double drop = db(mean_power(noise) / mean_power(suppress(noise, 1, GetParam().limit_db)));
    EXPECT_GE(drop, GetParam().least_db);
    EXPECT_LE(drop, GetParam().most_db);
}

// The drop may fall short of the limit (3 → at least 2) but may pass it by only 0.3 dB. With a
// limit of 100, at least 25 dB is asked.
INSTANTIATE_TEST_SUITE_P(Limits, CapsAttenuation,
                         testing::Values(LimitCase{3.0f, 2.0f, 3.3f}, LimitCase{12.0f, 10.0f, 12.3f},
                                         LimitCase{24.0f, 20.0f, 24.3f}, LimitCase{100.0f, 25.0f, 100.0f}),
                         [](const auto& info) { return "Limit" + std::to_string(int(info.param.limit_db)); });

// Noise that rises by 12 dB over 20 s is still removed at its end.
TEST(Suppressor, FollowsSlowlyRisingNoise) {
    std::vector<float> noise = test::white_noise(std::size_t(20 * test::RATE), 16);
    // The gain goes from 0.01 to just under 0.04: four times the amplitude is 20·log10(4) ≈ 12 dB.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] *= 0.01f * std::pow(4.0f, float(i) / float(noise.size()));
    const std::vector<float> cleaned = suppress(noise, 1, 100.0f);
    // The last 48,000 samples, one second at `RATE`.
    const std::size_t last_second = noise.size() - std::size_t(test::RATE);
    const std::vector<float> noise_end(noise.begin() + std::ptrdiff_t(last_second), noise.end());
    const std::vector<float> cleaned_end(cleaned.begin() + std::ptrdiff_t(last_second), cleaned.end());
    EXPECT_GT(db(mean_power(noise_end) / mean_power(cleaned_end)), 15.0);
}

TEST(SiSdr, MatchesTheRatioOfTargetToOrthogonalError) {
    const std::vector<float> reference = test::white_noise(48000, 17);
    const std::vector<float> error = test::white_noise(48000, 18);
    std::vector<float> estimate(reference.size());
    // The gain of -0.5 on the reference must not lower the score; only the ratio of 0.5 to 0.05
    // counts.
    for (std::size_t i = 0; i < estimate.size(); ++i) estimate[i] = -0.5f * reference[i] + 0.05f * error[i];
    // The error is nearly orthogonal to the reference: 20 log10(0.5 / 0.05) = 20 dB.
    EXPECT_NEAR(si_sdr_db(reference, estimate), 20.0, 0.1);
}

}  // namespace
}  // namespace deep_filter
