#include "noise_tracker.h"

#include <algorithm>
#include <cmath>

namespace deep_filter {
namespace {

// A-priori SNR assumed when speech is present: 15 dB.
constexpr float PRESENT_SNR = 31.622777f;
// Keeps the estimate positive in digital silence, far below 16-bit dither.
constexpr float NOISE_FLOOR = 1e-12f;
// Presence that has stayed this high means the estimate is stuck below the noise.
constexpr float STUCK_PRESENCE = 0.99f;

// A smoothing constant given for a 16 ms step, rescaled to `step_seconds`.
float rescaled(float per_16ms, double step_seconds) { return float(std::pow(per_16ms, step_seconds / 0.016)); }

}  // namespace

NoiseTracker::NoiseTracker(std::size_t bins, double frame_step_seconds)
    : noise_power_(bins, NOISE_FLOOR),
      smoothed_presence_(bins, 0.0f),
      noise_smoothing_(rescaled(0.95f, frame_step_seconds)),
      presence_smoothing_(rescaled(0.9f, frame_step_seconds)) {}

void NoiseTracker::reset(std::span<const float> noise_power) {
    for (std::size_t k = 0; k < noise_power_.size(); ++k) noise_power_[k] = std::max(noise_power[k], NOISE_FLOOR);
    std::fill(smoothed_presence_.begin(), smoothed_presence_.end(), 0.0f);
}

void NoiseTracker::update(std::span<const float> power) {
    constexpr float exponent_scale = PRESENT_SNR / (1.0f + PRESENT_SNR);
    for (std::size_t k = 0; k < noise_power_.size(); ++k) {
        const float posterior_snr = power[k] / noise_power_[k];
        float presence = 1.0f / (1.0f + (1.0f + PRESENT_SNR) * std::exp(-posterior_snr * exponent_scale));
        smoothed_presence_[k] = presence_smoothing_ * smoothed_presence_[k] + (1.0f - presence_smoothing_) * presence;
        if (smoothed_presence_[k] > STUCK_PRESENCE) presence = std::min(presence, STUCK_PRESENCE);
        const float expected_noise = (1.0f - presence) * power[k] + presence * noise_power_[k];
        noise_power_[k] =
            std::max(noise_smoothing_ * noise_power_[k] + (1.0f - noise_smoothing_) * expected_noise, NOISE_FLOOR);
    }
}

}  // namespace deep_filter
