// The arithmetic of one column of the sound picture: a step's peak level and
// its 128 loudness values, and the mapping of all loudness values onto bytes.
// All of it is single precision, in a fixed order of operations, so a file
// gives the same picture whatever compiler built this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qa {

inline constexpr std::size_t FFT_SIZE = 512;
inline constexpr std::size_t SPECTRUM_BINS = 128;
// Decibels below the loudest value that still get a byte above 0.
inline constexpr float DB_RANGE = 80.0f;
// Added to every magnitude before the logarithm: silence is -180 dB.
inline constexpr float MAGNITUDE_EPSILON = 1e-9f;

// What the steps of one file add up to: 128 dB values per step, step after
// step, and one peak per step.
struct StepValues {
    std::vector<float> spectrum;
    std::vector<float> peaks;
};

// The periodic Hann window: w[i] = 0.5 - 0.5 cos(i * 2pi / 512).
std::array<float, FFT_SIZE> hann_window();

// The window, a 512-point forward transform (unnormalised, in place) and its
// work buffer: made once per analysis, used for every step, owned by one
// thread.
class StepTransform {
public:
    StepTransform();
    ~StepTransform();
    StepTransform(const StepTransform&) = delete;
    StepTransform& operator=(const StepTransform&) = delete;

    // Appends the 128 dB values of a step that starts with `head` (at most 512
    // samples; the transform sees zeros after them). Value m is the louder of
    // transform bins 2m+1 and 2m+2.
    void append_spectrum(std::span<const float> head, std::vector<float>& spectrum);

private:
    struct Plan;
    std::array<float, FFT_SIZE> window_;
    std::unique_ptr<Plan> plan_;
};

// The largest of `so_far` and the magnitudes of the samples, not-a-number
// samples left out.
float largest_magnitude(std::span<const float> samples, float so_far);

// One step: appends its peak (the largest magnitude among its first `hop`
// samples, capped at 1) and its 128 spectrum values. The step's samples are
// given as `head`, its first min(n, 512) samples, and the largest magnitude of
// the samples after the head that lie within the hop, so that a long step
// needs no buffer of its own length.
void analyse_step(std::span<const float> head, std::uint64_t hop, float largest_beyond_head,
                  StepTransform& transform, StepValues& out);

// The loudest spectrum value, not-a-number values left out; the lowest finite
// float when there is none.
float loudest_value(std::span<const float> spectrum);

// Each value as a byte relative to the loudest one: 255 at `loudest`, 0 at
// DB_RANGE or more below it, and 0 for a value that is not a number.
std::vector<std::uint8_t> spectrogram_bytes(std::span<const float> spectrum, float loudest);

}  // namespace qa
