/*
 * Unit tests for one analysis step. They cover a periodic 512-point Hann window and a transform
 * that reduces a step's spectrum to SPECTRUM_BINS decibel values. They also cover analyse_step,
 * which appends one capped peak and one spectrum to StepValues, and the loudest-relative mapping
 * of decibel values onto bytes. Test signals are cosines placed exactly on a transform bin, so
 * expected magnitudes are known.
 */
#include "analyze/column_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace qa {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// The period is measured against FFT_SIZE, not n, so a shorter or longer vector is a prefix or
// extension of the same on-bin wave.
std::vector<float> cosine_at_bin(int bin, std::size_t n = FFT_SIZE) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::cos(2 * std::numbers::pi * bin * static_cast<double>(i) / FFT_SIZE));
    return x;
}

std::vector<float> spectrum_of(std::span<const float> head) {
    StepTransform transform;
    std::vector<float> spectrum;
    transform.append_spectrum(head, spectrum);
    return spectrum;
}

// The weights match w[i] = 0.5 - 0.5·cos(2πi/512): w[128] = 0.5, w[256] = 1 and w[1] = sin²(π/512)
// ≈ 3.7649e-5.
TEST(HannWindow, IsPeriodic) {
    const auto w = hann_window();
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[256], 1.0f);
    // The divisor is 512: the last weight is that of i = -1, not 0.
    EXPECT_GT(w[511], 0.0f);
    EXPECT_NEAR(w[511], w[1], 1e-7f);
    EXPECT_NEAR(w[1], 3.7649e-5f, 1e-8f);
    EXPECT_NEAR(w[128], 0.5f, 1e-6f);
}

// Values are 20·log10 of the raw magnitude, and bin 0 belongs to no value. Bins 1 and 2 both fall
// in value 0, so only the louder 128 shows. Bin 32 gives 128 to value 15 (bins 31, 32), while its
// neighbour 33 gives 64 to value 16. Bin 33 reverses that.
TEST(StepTransform, ValueMIsTheLouderOfBins2mPlus1And2mPlus2Unnormalised) {
    // A unit cosine centred on bin k gives |c[k]| = 512 / 4 = 128 through the
    // window and half that in bins k-1 and k+1; at bin 256 both halves meet.
    const float at_256 = 20 * std::log10(256.0f), at_128 = 20 * std::log10(128.0f), at_64 = 20 * std::log10(64.0f);
    struct Case {
        int bin;
        std::vector<std::pair<std::size_t, float>> loud;  // value, dB; all others are near silence
    } cases[] = {
        {1, {{0, at_128}}},  // bin 2 (64) shares value 0
        {32, {{15, at_128}, {16, at_64}}},  // 1,000 Hz at 16 kHz
        {33, {{15, at_64}, {16, at_128}}},
        {255, {{126, at_64}, {127, at_128}}},
        {256, {{127, at_256}}},
    };
    for (const auto& c : cases) {
        const auto spectrum = spectrum_of(cosine_at_bin(c.bin));
        ASSERT_EQ(spectrum.size(), SPECTRUM_BINS);
        for (std::size_t m = 0; m < SPECTRUM_BINS; ++m) {
            // -60 dB works as a marker: values not listed must fall below it, and listed ones must
            // match within 0.001 dB.
            float expected = -60.0f;
            for (const auto& [value, db] : c.loud)
                if (value == m) expected = db;
            if (expected == -60.0f)
                EXPECT_LT(spectrum[m], expected) << "bin " << c.bin << ", value " << m;
            else
                EXPECT_NEAR(spectrum[m], expected, 1e-3f) << "bin " << c.bin << ", value " << m;
        }
    }
}

// The 300-sample head must give the same values as those samples followed by 212 zeros.
TEST(StepTransform, AShortHeadIsPaddedWithZeros) {
    const auto head = cosine_at_bin(20, 300);
    std::vector<float> padded = head;
    padded.resize(FFT_SIZE, 0.0f);
    EXPECT_EQ(spectrum_of(head), spectrum_of(padded));
    // Samples after the first 512 are not part of the transform.
    std::vector<float> longer = padded;
    longer.resize(2000, 0.9f);
    EXPECT_EQ(spectrum_of(longer), spectrum_of(padded));
}

// Two appends to one transform must equal one append to a fresh transform. So nothing carried
// between steps alters the result, and each call adds SPECTRUM_BINS values after those already
// there.
TEST(StepTransform, IsTheSameForEveryAnalysis) {
    const auto x = cosine_at_bin(77);
    StepTransform first, second;
    std::vector<float> a, b;
    first.append_spectrum(x, a);
    first.append_spectrum(x, a);
    second.append_spectrum(x, b);
    ASSERT_EQ(a.size(), 2 * SPECTRUM_BINS);
    EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + SPECTRUM_BINS), b);
    EXPECT_EQ(std::vector<float>(a.begin() + SPECTRUM_BINS, a.end()), b);
}

// The peak is the largest magnitude among the first min(head size, hop) samples, with NaN skipped
// and the result capped at 1. When the hop reaches past the head, beyond_head joins the maximum: a
// 0.125 head with hop 1000 gives 0.3. An empty or all-NaN head gives 0.
TEST(AnalyseStep, PeakIsTheLargestMagnitudeWithinTheHopCappedAtOne) {
    struct Case {
        std::vector<float> head;
        std::uint64_t hop;
        float beyond_head;
        float peak;
    } cases[] = {
        {{0.25f, -0.5f, 0.125f}, 128, 0.0f, 0.5f},
        {{1.5f, -3.0f}, 128, 0.0f, 1.0f},  // clipping: exactly 1
        {{NaN, -0.75f, 0.5f}, 128, 0.0f, 0.75f},
        {{NaN, NaN}, 128, 0.0f, 0.0f},
        {{}, 128, 0.0f, 0.0f},
        {{0.125f, 0.25f, 0.9f}, 2, 0.0f, 0.25f},  // the third sample belongs to the next step
        {{0.125f}, 1000, 0.3f, 0.3f},
        {{-INF}, 128, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        StepTransform transform;
        StepValues out;
        analyse_step(c.head, c.hop, c.beyond_head, transform, out);
        ASSERT_EQ(out.peaks.size(), 1u);
        EXPECT_EQ(out.peaks[0], c.peak) << "hop " << c.hop << ", " << c.head.size() << " samples";
        EXPECT_EQ(out.spectrum.size(), SPECTRUM_BINS);
    }
}

TEST(AnalyseStep, SilenceIsZeroPeakAndMinus180Decibels) {
    StepTransform transform;
    StepValues out;
    analyse_step(std::vector<float>(FFT_SIZE, 0.0f), 128, 0.0f, transform, out);
    EXPECT_EQ(out.peaks, std::vector<float>{0.0f});
    for (float v : out.spectrum) EXPECT_FLOAT_EQ(v, -180.0f);
}

// Only the peak is capped: a cosine of amplitude 4 on bin 32 still shows 4 × 128 = 512 in value
// 15.
TEST(AnalyseStep, ClippedSamplesKeepTheirFullSpectrum) {
    std::vector<float> loud = cosine_at_bin(32);
    for (float& x : loud) x *= 4.0f;
    StepTransform transform;
    StepValues out;
    analyse_step(loud, 512, 0.0f, transform, out);
    EXPECT_EQ(out.peaks[0], 1.0f);
    EXPECT_NEAR(out.spectrum[15], 20 * std::log10(512.0f), 1e-3f);
}

// The NaN at sample 100 spreads into every value, yet the peak skips it and stays 0.25.
TEST(AnalyseStep, ANotANumberSampleInTheTransformGivesNotANumberValues) {
    std::vector<float> head(FFT_SIZE, 0.25f);
    head[100] = NaN;
    StepTransform transform;
    StepValues out;
    analyse_step(head, 128, 0.0f, transform, out);
    EXPECT_EQ(out.peaks[0], 0.25f);
    for (float v : out.spectrum) EXPECT_TRUE(std::isnan(v));
}

// NaN is skipped. With nothing else, or only -inf, the answer is float lowest, since -inf is below
// it.
TEST(LoudestValue, LeavesOutNotANumber) {
    EXPECT_EQ(loudest_value(std::vector<float>{-12.0f, NaN, 3.5f, -180.0f}), 3.5f);
    EXPECT_EQ(loudest_value(std::vector<float>{NaN, -INF}), std::numeric_limits<float>::lowest());
    EXPECT_EQ(loudest_value(std::vector<float>{}), std::numeric_limits<float>::lowest());
}

// With loudest 20 dB the byte is (value - 20 + 80) / 80 × 255, truncated and clamped to 0..255.
// For example, 0 dB gives 191.25 → 191, 19.99 gives 254.97 → 254, and -59.9 gives 0.32 → 0. NaN
// maps to 0 and +inf to 255.
TEST(SpectrogramBytes, MapEightyDecibelsBelowTheLoudestOntoBytes) {
    struct Case {
        float value;
        std::uint8_t byte;
    } cases[] = {
        {20.0f, 255}, {19.99f, 254}, {-20.0f, 127},  // 127.5 truncated
        {-59.9f, 0},  {-60.0f, 0},   {-180.0f, 0},  {NaN, 0}, {-INF, 0}, {INF, 255}, {0.0f, 191},
    };
    std::vector<float> values;
    for (const auto& c : cases) values.push_back(c.value);
    const auto bytes = spectrogram_bytes(values, 20.0f);
    ASSERT_EQ(bytes.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(int(bytes[i]), int(cases[i].byte)) << "value " << cases[i].value;
}

// The loudest is -30, which maps to 255. -110 lies 80 dB below and maps to 0, and each NaN maps to
// 0.
TEST(SpectrogramBytes, NotANumberNeverCountsAsLoudest) {
    const std::vector<float> values{NaN, -30.0f, -110.0f, NaN};
    const auto bytes = spectrogram_bytes(values, loudest_value(values));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 255, 0, 0}));
}

}  // namespace
}  // namespace qa
