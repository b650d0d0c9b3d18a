/*
 * Unit tests for the analysis record. They check standard padded base64 for spectrogram bytes and
 * compact JSON with shortest round-trip numbers. They also check build_analysis, which turns
 * per-step decibel values and peaks into that record. Expected JSON is compared as exact text, and
 * the spectrogram is decoded back with libsodium so each byte of the mapping can be checked.
 */
#include "analyze/analysis.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <limits>
#include <string>
#include <vector>

namespace qa {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The buffer is as long as the text because base64 decoding never lengthens its input. A failed
// decode is reported as a test failure naming the text, and the vector is then cut to the decoded
// length.
std::vector<std::uint8_t> base64_bytes(const std::string& text) {
    std::vector<std::uint8_t> bytes(text.size());
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0)
        << text;
    bytes.resize(length);
    return bytes;
}

// Makes one step per peak, 128 bins and an empty spectrogram, so a test can vary only the
// duration, the step length or the peaks.
Analysis record(double duration, double step_seconds, std::vector<float> peaks) {
    return Analysis{duration, peaks.size(), 128, step_seconds, "", std::move(peaks)};
}

// Uses the standard alphabet with '+' and '/', and pads with '=' to a multiple of four characters;
// empty input gives empty text.
TEST(Base64Text, IsStandardAndPadded) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{'M', 'a', 'n'}, "TWFu"},
        {{'M', 'a'}, "TWE="},
        {{'M'}, "TQ=="},
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
    };
    for (const auto& c : cases) EXPECT_EQ(base64_text(c.bytes), c.text);
}

// Each step is SPECTRUM_BINS (128) bytes. 128 bytes are 42 full groups plus 2, so 43 groups of
// four make 172 characters with one pad. 256 bytes leave 1 over, giving 344 characters with two
// pads. 384 bytes divide into 128 groups, giving 512 characters with none.
TEST(Base64Text, LengthsForOneTwoAndThreeSteps) {
    struct Case {
        std::size_t steps, length;
        const char* ending;
    } cases[] = {{1, 172, "A="}, {2, 344, "=="}, {3, 512, "AA"}};
    for (const auto& c : cases) {
        const std::string text = base64_text(std::vector<std::uint8_t>(c.steps * SPECTRUM_BINS, 0));
        EXPECT_EQ(text.size(), c.length) << c.steps << " steps";
        EXPECT_TRUE(text.ends_with(c.ending)) << text;
    }
}

// Fields appear in the record's order with no spaces; empty peaks print as [] and an empty
// spectrogram as "".
TEST(AnalysisJson, WritesTheRecordCompactInItsOrder) {
    Analysis a{3.0, 2, 128, 0.008, "AAAA", {1.0f, 0.1f}};
    EXPECT_EQ(analysis_json(a),
              R"({"duration":3.0,"steps":2,"bins":128,"step_seconds":0.008,"spectrogram":"AAAA","peaks":[1.0,0.1]})");
    EXPECT_EQ(analysis_json(record(0, 0.008, {})),
              R"({"duration":0.0,"steps":0,"bins":128,"step_seconds":0.008,"spectrogram":"","peaks":[]})");
}

// Integral values keep ".0", and plain notation reaches up to 1e20 and down to 0.00001. 1e21 and
// 1e-6 switch to exponent form, and NaN and both infinities become null. Each case is checked both
// as the duration and as step_seconds.
TEST(AnalysisJson, DoublesAreShortestRoundTripText) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3.0"},         {2.25, "2.25"},      {0.1, "0.1"},    {205.47, "205.47"},  {3600, "3600.0"},
        {-0.0, "-0.0"},       {1e-10, "1e-10"},    {1e20, "100000000000000000000.0"}, {1e21, "1e21"},
        {1.5e300, "1.5e300"}, {100000.0, "100000.0"}, {0.0001, "0.0001"}, {0.00001, "0.00001"}, {0.000001, "1e-6"},
        {720575940379.2794, "720575940379.2794"},
        {NaN, "null"},        {INF, "null"},       {-INF, "null"},
    };
    for (const auto& c : cases) {
        const std::string json = analysis_json(record(c.value, 0.008, {}));
        EXPECT_EQ(json, std::string(R"({"duration":)") + c.text +
                            R"(,"steps":0,"bins":128,"step_seconds":0.008,"spectrogram":"","peaks":[]})");
        const std::string step = analysis_json(record(1, c.value, {}));
        EXPECT_NE(step.find(std::string(R"("step_seconds":)") + c.text + ","), std::string::npos) << step;
    }
}

// Floats use the fewest digits that read back as the same float, so 0.1f prints as 0.1 and
// 1.17549435e-38f shortens to 1.1754944e-38.
TEST(AnalysisJson, PeaksAreShortestSinglePrecisionText) {
    const std::vector<float> peaks{0.1f, 1.0f, 0.0f, 0.5f, 0.7f, 0.33333334f, 1e-10f, 1.17549435e-38f,
                                   std::numeric_limits<float>::quiet_NaN()};
    const std::string json = analysis_json(record(1, 0.008, peaks));
    EXPECT_TRUE(json.ends_with(R"("peaks":[0.1,1.0,0.0,0.5,0.7,0.33333334,1e-10,1.1754944e-38,null]})")) << json;
}

TEST(AnalysisJson, IsValidJsonThatReadsBackTheSameNumbers) {
    const Analysis a{1e-10, 3, 128, 1e21, "TWFu", {1e-10f, 0.25f, 1.0f}};
    const auto parsed = nlohmann::json::parse(analysis_json(a));
    EXPECT_EQ(parsed["duration"].get<double>(), 1e-10);
    EXPECT_EQ(parsed["step_seconds"].get<double>(), 1e21);
    EXPECT_EQ(parsed["peaks"][0].get<float>(), 1e-10f);
    EXPECT_EQ(parsed["spectrogram"], "TWFu");
}

// In the second step the loudest value, -20 dB, maps to 255. 40 dB down gives 127 (half of 255,
// truncated), 80 dB down gives 0, and the silent step's -180 dB clamps to 0. steps is 256 values /
// 128 = 2, and step_seconds is 128 / 16000.
TEST(BuildAnalysis, MapsTheValuesRelativeToTheLoudest) {
    StepValues values;
    // A silent step, then one whose values run from the loudest down.
    values.spectrum.assign(SPECTRUM_BINS, -180.0f);
    for (std::size_t m = 0; m < SPECTRUM_BINS; ++m) values.spectrum.push_back(-20.0f - static_cast<float>(m));
    values.peaks = {0.0f, 0.5f};

    const Analysis a = build_analysis(3.0, {128, 512}, values);
    EXPECT_EQ(a.duration, 3.0);
    EXPECT_EQ(a.steps, 2u);
    EXPECT_EQ(a.bins, 128u);
    EXPECT_EQ(a.step_seconds, 0.008);
    EXPECT_EQ(a.peaks, values.peaks);
    const auto bytes = base64_bytes(a.spectrogram);
    ASSERT_EQ(bytes.size(), 2 * SPECTRUM_BINS);
    for (std::size_t m = 0; m < SPECTRUM_BINS; ++m) EXPECT_EQ(bytes[m], 0) << m;
    EXPECT_EQ(bytes[SPECTRUM_BINS], 255);
    EXPECT_EQ(bytes[SPECTRUM_BINS + 40], 127);  // 40 dB down
    EXPECT_EQ(bytes[SPECTRUM_BINS + 80], 0);
}

// step_seconds is hop / 16000 whatever the block, so 200 gives 0.0125 and 36000 gives 2.25.
TEST(BuildAnalysis, StepSecondsIsTheHopAt16Kilohertz) {
    struct Case {
        StepSizes sizes;
        double seconds;
    } cases[] = {{{128, 512}, 0.008}, {{200, 512}, 0.0125}, {{36000, 36000}, 2.25}};
    for (const auto& c : cases) EXPECT_EQ(build_analysis(1, c.sizes, {}).step_seconds, c.seconds);
    const Analysis empty = build_analysis(0, {128, 512}, {});
    EXPECT_EQ(empty.steps, 0u);
    EXPECT_EQ(empty.spectrogram, "");
}

}  // namespace
}  // namespace qa
