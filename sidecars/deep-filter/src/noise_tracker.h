// Noise power tracking from speech presence probability (Gerkmann & Hendriks,
// 2012): follows rising and falling noise within about a second, without the
// delay and bias of minimum statistics.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace deep_filter {

class NoiseTracker {
public:
    // `frame_step_seconds` is the time between two updates; the smoothing
    // constants are scaled to it.
    NoiseTracker(std::size_t bins, double frame_step_seconds);

    // Starts from a known noise power per bin.
    void reset(std::span<const float> noise_power);

    // Takes one frame's periodogram |Y|^2.
    void update(std::span<const float> power);

    std::span<const float> noise_power() const { return noise_power_; }

private:
    std::vector<float> noise_power_;
    std::vector<float> smoothed_presence_;
    float noise_smoothing_;
    float presence_smoothing_;
};

}  // namespace deep_filter
