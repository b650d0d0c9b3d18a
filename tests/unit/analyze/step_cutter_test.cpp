/*
 * Unit tests for cut_into_steps, which reads little-endian 32-bit float samples from a ByteSource.
 * It cuts them into steps of hop and block samples that step_sizes picks from a probed duration.
 * Results are checked bit for bit against a plain reference that keeps the whole queue. Other
 * cases vary read splits, trailing partial samples, read errors and a stream far longer than
 * probed.
 */
#include "analyze/step_cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace qa {
namespace {

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

// Writes each sample's bits low byte first, so the bytes are little-endian whatever the host
// order.
std::vector<std::byte> bytes_of(const std::vector<float>& samples) {
    std::vector<std::byte> bytes;
    for (float s : samples) {
        const auto bits = std::bit_cast<std::uint32_t>(s);
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::byte>(bits >> (8 * k)));
    }
    return bytes;
}

// Hands out the bytes in pieces of the given sizes, in turn.
ByteSource pieces_of(std::vector<std::byte> bytes, std::vector<std::size_t> pieces = {DECODE_CHUNK_BYTES}) {
    // The state sits behind a shared_ptr, so every copy of the returned source reads from one
    // position.
    struct State {
        std::vector<std::byte> bytes;
        std::vector<std::size_t> pieces;
        std::size_t at = 0, turn = 0;
    };
    auto state = std::make_shared<State>(State{std::move(bytes), std::move(pieces)});
    return [state](std::span<std::byte> buffer) -> Result<std::size_t> {
        // Piece sizes are used in turn and wrap around. Each read is also limited by the buffer
        // and by the bytes left, so once everything is handed out each read returns 0.
        const std::size_t piece = state->pieces[state->turn++ % state->pieces.size()];
        const std::size_t n = std::min({piece, buffer.size(), state->bytes.size() - state->at});
        std::copy_n(state->bytes.begin() + static_cast<std::ptrdiff_t>(state->at), n, buffer.begin());
        state->at += n;
        return n;
    };
}

// A silent stream of the given length, without holding it.
ByteSource zeros(std::uint64_t byte_count) {
    // Each read gives min(left, buffer size) zero bytes and lowers the shared count; at 0, reads
    // return 0.
    auto left = std::make_shared<std::uint64_t>(byte_count);
    return [left](std::span<std::byte> buffer) -> Result<std::size_t> {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(*left, buffer.size()));
        std::fill_n(buffer.begin(), n, std::byte{0});
        *left -= n;
        return n;
    };
}

// Seed 7 makes the noise the same on every run. Levels reach ±1.5 to exercise the cap at 1, and
// samples 3001 to 3003 are NaN when the length reaches them.
std::vector<float> noise(std::size_t n) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-1.5f, 1.5f);
    std::vector<float> x(n);
    for (float& s : x) s = level(random);
    // A few not-a-number samples, as a broken decoder might give.
    for (std::size_t i = 3001; i < std::min<std::size_t>(n, 3004); ++i) x[i] = std::numeric_limits<float>::quiet_NaN();
    return x;
}

// The plain way to cut the steps: after each read's samples join the
// queue, the whole queue is analysed while it holds a block and then loses a
// hop from its front; at the end what is left is analysed once.
StepValues whole_queue_steps(const std::vector<float>& x, StepSizes sizes) {
    StepTransform transform;
    StepValues out;
    auto step = [&](std::span<const float> q) {
        float peak = 0.0f;
        // The peak spans only the hop's samples, not the whole block.
        for (std::size_t i = 0; i < std::min<std::uint64_t>(q.size(), sizes.hop); ++i)
            if (!std::isnan(q[i])) peak = std::max(peak, std::fabs(q[i]));
        out.peaks.push_back(std::min(peak, 1.0f));
        transform.append_spectrum(q.first(std::min(q.size(), FFT_SIZE)), out.spectrum);
    };
    std::vector<float> queue;
    // One reference read adds one DECODE_CHUNK_BYTES worth of samples, the default piece of
    // pieces_of.
    const std::size_t per_read = DECODE_CHUNK_BYTES / 4;
    for (std::size_t at = 0; at < x.size(); at += per_read) {
        queue.insert(queue.end(), x.begin() + static_cast<std::ptrdiff_t>(at),
                     x.begin() + static_cast<std::ptrdiff_t>(std::min(x.size(), at + per_read)));
        while (queue.size() >= sizes.block) {
            step(queue);
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(sizes.hop));
        }
    }
    if (!queue.empty()) step(queue);
    return out;
}

// Compares bit patterns, because NaN spectrum values never compare equal with ==.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// An error becomes a test failure and empty values, so the calling test carries on.
StepValues cut_ok(const ByteSource& source, StepSizes sizes) {
    auto values = cut_into_steps(source, sizes);
    if (!values) {
        ADD_FAILURE() << values.error();
        return {};
    }
    return std::move(*values);
}

// Samples are seconds × 16000, truncated: 2.99999 s gives 47999.84 → 47999, and 0.00006 s gives
// 0.96 → 0. Negative and NaN give 0. Infinity, 1e300 and a length whose product is 2^64 saturate
// at U64_MAX.
TEST(EstimatedSamples, TruncatesAndSaturates) {
    struct Case {
        double seconds;
        std::uint64_t samples;
    } cases[] = {
        {10, 160000},
        {3600, 57600000},
        {0.00006, 0},  // 0.96 samples
        {2.99999, 47999},
        {0, 0},
        {-1, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), U64_MAX},
        {1e300, U64_MAX},
        {18446744073709551616.0 / 16000, U64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(estimated_samples(c.seconds), c.samples) << c.seconds;
}

// The cases agree with hop = max(128, samples / 1600) and block = max(512, hop). For example, 20 s
// is 320000 samples, and 320000 / 1600 = 200, still under the 512 block.
TEST(StepSizes, HopAndBlockFollowTheProbedLength) {
    struct Case {
        double seconds;
        std::uint64_t hop, block;
    } cases[] = {
        {0, 128, 512},         {-3, 128, 512},       {10, 128, 512},        {12.8, 128, 512},
        {20, 200, 512},        {51.2, 512, 512},     {3600, 36000, 36000},  {36000, 360000, 360000},
        {1e300, U64_MAX / 1600, U64_MAX / 1600},
    };
    for (const auto& c : cases) {
        const StepSizes sizes = step_sizes(c.seconds);
        EXPECT_EQ(sizes.hop, c.hop) << c.seconds;
        EXPECT_EQ(sizes.block, c.block) << c.seconds;
    }
}

// 10 s: full steps start every 128 samples and the 1,247th ends at 160000, leaving 384 for one
// more. 20 s: hop 200 gives 1,598 full steps, leaving 400 for one more. 3600 s: hop and block of
// 36000 divide 57,600,000 exactly into 1,600.
TEST(CutIntoSteps, StepCountFollowsTheDecodedLength) {
    struct Case {
        double probed_seconds;
        std::uint64_t samples, steps;
    } cases[] = {
        {10, 160000, 1248},  // 1,247 full steps and one on the last 384 samples
        {20, 320000, 1599},
        {3600, 57600000, 1600},
        {10, 300, 1},  // shorter than the transform
        {10, 0, 0},
        {0, 1000, 5},  // no length: the steps still follow the stream
        {3600, 16000, 1},
        {3600, 36001, 2},
    };
    for (const auto& c : cases) {
        const StepValues values = cut_ok(zeros(4 * c.samples), step_sizes(c.probed_seconds));
        EXPECT_EQ(values.peaks.size(), c.steps) << c.probed_seconds << " s, " << c.samples << " samples";
        EXPECT_EQ(values.spectrum.size(), c.steps * SPECTRUM_BINS);
    }
}

// Sizes include hop below block, one under it and equal to it. Lengths sit around 512 and around
// the NaN samples from 3001.
TEST(CutIntoSteps, MatchesAnalysingTheWholeQueueWithoutBufferingABlock) {
    const StepSizes sizes[] = {{128, 512}, {200, 512}, {511, 512}, {512, 512}, {700, 700}, {5000, 5000}};
    const std::size_t lengths[] = {1, 511, 512, 513, 1000, 3003, 40000};
    for (const StepSizes s : sizes) {
        for (const std::size_t n : lengths) {
            const auto x = noise(n);
            const StepValues expected = whole_queue_steps(x, s);
            const StepValues got = cut_ok(pieces_of(bytes_of(x)), s);
            EXPECT_EQ(got.peaks, expected.peaks) << "hop " << s.hop << ", " << n << " samples";
            EXPECT_TRUE(same_bits(got.spectrum, expected.spectrum)) << "hop " << s.hop << ", " << n << " samples";
        }
    }
}

// Pieces of 1, 3 or 5-2-7 bytes split samples across reads, and 65535 is not a multiple of four.
// Every split must still give the same values bit for bit.
TEST(CutIntoSteps, HowTheReadsSplitTheStreamDoesNotMatter) {
    const auto x = noise(20000);
    const StepSizes sizes{200, 512};
    const StepValues whole = cut_ok(pieces_of(bytes_of(x)), sizes);
    const std::vector<std::size_t> splits[] = {{1}, {3}, {5, 2, 7}, {4096}, {65535, 1}};
    for (const auto& split : splits) {
        const StepValues got = cut_ok(pieces_of(bytes_of(x), split), sizes);
        EXPECT_EQ(got.peaks, whole.peaks) << "first piece " << split[0];
        EXPECT_TRUE(same_bits(got.spectrum, whole.spectrum)) << "first piece " << split[0];
    }
}

// One to three trailing bytes do not form a sample and are dropped, even with 333-byte reads. A
// stream of only 3 bytes yields no step.
TEST(CutIntoSteps, AnIncompleteLastSampleIsDropped) {
    const auto x = noise(1000);
    const StepValues whole = cut_ok(pieces_of(bytes_of(x)), {128, 512});
    for (std::size_t extra = 1; extra <= 3; ++extra) {
        auto bytes = bytes_of(x);
        bytes.insert(bytes.end(), extra, std::byte{0x7F});
        const StepValues got = cut_ok(pieces_of(bytes, {333}), {128, 512});
        EXPECT_EQ(got.peaks, whole.peaks) << extra << " extra bytes";
        EXPECT_TRUE(same_bits(got.spectrum, whole.spectrum)) << extra << " extra bytes";
    }
    EXPECT_TRUE(cut_ok(pieces_of(std::vector<std::byte>(3, std::byte{0x7F})), {128, 512}).peaks.empty());
}

// step_sizes(1e300) makes hop and block far above 16000, so the whole stream is one leftover step.
// Its peak spans all 16000 samples and picks up -0.7.
TEST(CutIntoSteps, APeakCoversAllOfALongStep) {
    std::vector<float> x(16000, 0.125f);
    x[12345] = -0.7f;  // far beyond the transform's 512 samples
    const StepSizes sizes = step_sizes(1e300);
    const StepValues values = cut_ok(pieces_of(bytes_of(x)), sizes);
    EXPECT_EQ(values.peaks, std::vector<float>{0.7f});
}

// The first read gives 4000 zero bytes (1000 samples) and the second fails. The whole call fails
// with a fixed prefix before the read's message, and no values come back.
TEST(CutIntoSteps, AReadErrorEndsTheAnalysis) {
    auto reads = std::make_shared<int>(0);
    const ByteSource failing = [reads](std::span<std::byte> buffer) -> Result<std::size_t> {
        if ((*reads)++ > 0) return fail("Input/output error (os error 5)");
        std::fill_n(buffer.begin(), 4000, std::byte{0});
        return 4000;
    };
    auto values = cut_into_steps(failing, {128, 512});
    ASSERT_FALSE(values.ok());
    EXPECT_EQ(values.error(), "Read from ffmpeg failed: Input/output error (os error 5)");
}

// A 1 s probe against a U64_MAX-byte stream must end in this error rather than read the stream to
// its end.
TEST(CutIntoSteps, AStreamFarLongerThanProbedStopsAtTheLimit) {
    auto values = cut_into_steps(zeros(U64_MAX), step_sizes(1.0));
    ASSERT_FALSE(values.ok());
    EXPECT_EQ(values.error(), "The file is much longer than its header says");
}

}  // namespace
}  // namespace qa
