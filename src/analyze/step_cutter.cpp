/*
 * Turns the decoder's raw little-endian float bytes into analysis steps. step_sizes derives the
 * hop between steps and the block each step covers from the probed duration. cut_into_steps
 * reassembles samples split across reads and pushes them into a StepCutter. The cutter keeps only
 * a block's first 512 samples in head_, folds the rest into a running largest magnitude, and
 * analyses each full block and, at finish, the partial remainder. The result fails once more than
 * MAX_STEPS steps exist.
 */
#include "analyze/step_cutter.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

namespace qa {

namespace {

constexpr std::size_t SAMPLE_BYTES = 4;

float little_endian_float(const std::byte* p) {
    const auto byte = [&](int k) { return static_cast<std::uint32_t>(p[k]) << (8 * k); };
    // Assembles the bytes low first, whatever the host's byte order.
    return std::bit_cast<float>(byte(0) | byte(1) | byte(2) | byte(3));
}

}  // namespace

std::uint64_t estimated_samples(double seconds) {
    const double samples = ANALYSIS_SAMPLE_RATE * seconds;
    // The negated test also returns 0 for a not-a-number or negative duration.
    if (!(samples > 0)) return 0;
    // 2^64, the first value that does not fit.
    if (samples >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(samples);
}

StepSizes step_sizes(double seconds) {
    // When t is below FFT_SIZE, the block is 512 but the hop may be smaller, so the steps overlap.
    const std::uint64_t t = estimated_samples(seconds) / TARGET_STEPS;
    return StepSizes{std::max(t, MIN_HOP), std::max<std::uint64_t>(t, FFT_SIZE)};
}

StepCutter::StepCutter(StepSizes sizes, StepTransform& transform, StepValues& out)
    : sizes_(sizes), transform_(transform), out_(out) {}

void StepCutter::push(std::span<const float> samples) {
    while (!samples.empty()) {
        std::size_t n;
        // The head fills first, up to 512 samples.
        if (queued_ < FFT_SIZE) {
            n = std::min<std::size_t>(samples.size(), FFT_SIZE - queued_);
            std::copy_n(samples.begin(), n, head_.begin() + static_cast<std::ptrdiff_t>(queued_));
        } else {
            // Past the head, only samples up to the block's end are taken, and only their
            // magnitudes are kept.
            n = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), sizes_.block - queued_));
            largest_beyond_head_ = largest_magnitude(samples.first(n), largest_beyond_head_);
        }
        queued_ += n;
        samples = samples.subspan(n);
        if (queued_ == sizes_.block) analyse_queued();
    }
}

void StepCutter::finish() {
    if (queued_ == 0) return;
    analyse_queued();
    // analyse_queued may keep overlapping samples for a next step; at the end there is none, so
    // they are dropped.
    queued_ = 0;
}

void StepCutter::analyse_queued() {
    const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(queued_, FFT_SIZE));
    analyse_step(std::span<const float>(head_.data(), kept), sizes_.hop, largest_beyond_head_, transform_, out_);
    // Reset so that the next step's running maximum starts fresh.
    largest_beyond_head_ = 0.0f;
    // If the hop covers everything queued, nothing carries over into the next step.
    if (sizes_.hop >= queued_) {
        queued_ = 0;
        return;
    }
    // Steps overlap only when the block is 512, and then all that is queued
    // is in the head.
    const auto hop = static_cast<std::ptrdiff_t>(sizes_.hop);
    // Example: block 512, hop 200: the last 312 head samples move to the front and queued_ becomes
    // 312.
    std::copy(head_.begin() + hop, head_.begin() + static_cast<std::ptrdiff_t>(queued_), head_.begin());
    queued_ -= sizes_.hop;
}

Result<StepValues> cut_into_steps(const ByteSource& read, StepSizes sizes) {
    StepTransform transform;
    StepValues values;
    values.spectrum.reserve(TARGET_STEPS * SPECTRUM_BINS);
    values.peaks.reserve(TARGET_STEPS);
    StepCutter cutter(sizes, transform, values);

    // The carry, the 0 to 3 bytes of a sample that the last read cut short,
    // waits at the front for the next read to complete it.
    std::vector<std::byte> bytes(SAMPLE_BYTES - 1 + DECODE_CHUNK_BYTES);
    // Enough floats for the most whole samples that a carry plus one chunk can hold.
    std::vector<float> samples(bytes.size() / SAMPLE_BYTES);
    std::size_t carry = 0;
    for (;;) {
        auto got = read(std::span(bytes).subspan(carry, DECODE_CHUNK_BYTES));
        if (!got) return fail("Read from ffmpeg failed: " + got.error());
        // A read of 0 bytes means ffmpeg's output has ended.
        if (*got == 0) break;
        const std::size_t total = carry + *got;
        // Example: carry 2 and got 4097 gives total 4099, so 1024 whole samples and a new carry of
        // 3.
        const std::size_t whole = total / SAMPLE_BYTES;
        for (std::size_t i = 0; i < whole; ++i) samples[i] = little_endian_float(bytes.data() + i * SAMPLE_BYTES);
        cutter.push(std::span<const float>(samples.data(), whole));
        carry = total - whole * SAMPLE_BYTES;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(whole * SAMPLE_BYTES), carry, bytes.begin());
        // Checked after each chunk, so an overlong decode stops early.
        if (values.peaks.size() > MAX_STEPS) return fail(std::string(TOO_MANY_STEPS));
    }
    cutter.finish();
    // finish may add one more step, so the limit is checked again.
    if (values.peaks.size() > MAX_STEPS) return fail(std::string(TOO_MANY_STEPS));
    return values;
}

}  // namespace qa
