// Cutting the decoded stream into time steps: the step sizes from the probed
// length, and the read loop over the decoder's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "analyze/column_analysis.h"
#include "shell/result.h"

namespace qa {

// Samples per second of the decoded stream.
inline constexpr std::uint32_t ANALYSIS_SAMPLE_RATE = 16000;
// Long files give about this many steps.
inline constexpr std::uint64_t TARGET_STEPS = 1600;
inline constexpr std::uint64_t MIN_HOP = 128;
inline constexpr std::size_t DECODE_CHUNK_BYTES = 65536;

// Far beyond the ~1,600 steps of any file whose header tells its length; only
// a decode much longer than the probed length gets here, and past it the
// result would grow with the file.
inline constexpr std::size_t MAX_STEPS = 200000;
inline constexpr std::string_view TOO_MANY_STEPS = "The file is much longer than its header says";

// The probed length in samples at ANALYSIS_SAMPLE_RATE, truncated, with
// saturation: negative or not-a-number gives 0, too large the largest value.
std::uint64_t estimated_samples(double seconds);

struct StepSizes {
    std::uint64_t hop;    // samples from the start of one step to the next
    std::uint64_t block;  // samples that must be queued before a step is analysed; never below hop
};

StepSizes step_sizes(double seconds);

// Step k starts at sample k * hop and is analysed once `block` samples from
// its start have arrived; at the end, what is queued makes one last step. Only
// the first 512 samples of the queue are kept: further ones (queued only when
// the block is longer than 512, so hop equals block) add to a running peak.
class StepCutter {
public:
    StepCutter(StepSizes sizes, StepTransform& transform, StepValues& out);

    void push(std::span<const float> samples);
    // The last step, on what is left, once only.
    void finish();

private:
    void analyse_queued();

    StepSizes sizes_;
    StepTransform& transform_;
    StepValues& out_;
    std::array<float, FFT_SIZE> head_{};
    std::uint64_t queued_ = 0;
    float largest_beyond_head_ = 0.0f;
};

// Reads up to the given number of bytes into the buffer; 0 at the end of the
// stream. A failure carries the system's error text.
using ByteSource = std::function<Result<std::size_t>(std::span<std::byte>)>;

// Reads the stream in pieces of at most DECODE_CHUNK_BYTES, as little-endian
// 32-bit floats (an incomplete last sample is dropped), and analyses its
// steps. Fails with "Read from ffmpeg failed: " and the source's text, or with
// TOO_MANY_STEPS past MAX_STEPS.
Result<StepValues> cut_into_steps(const ByteSource& read, StepSizes sizes);

}  // namespace qa
