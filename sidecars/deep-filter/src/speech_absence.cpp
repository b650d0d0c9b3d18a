#include "speech_absence.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace deep_filter {
namespace {

// Time smoothing of the a-priori SNR per frame step.
constexpr float SMOOTHING = 0.7f;
// Half-width of the Hann window over bins: 31 bins, about 700 Hz.
constexpr std::size_t HALF_WIDTH = 15;
// Smoothed SNRs below -10 dB say "no speech", above -5 dB "speech".
constexpr float LOW_SNR = 0.1f;
constexpr float HIGH_SNR = 0.31622777f;
// Bounds of the frame SNR peak that later frames are measured against (0 to 10 dB).
constexpr float MIN_PEAK = 1.0f;
constexpr float MAX_PEAK = 10.0f;
// Speech is never ruled out entirely, so a strong bin can always pass.
constexpr float MAX_ABSENCE = 0.95f;

// 0 below LOW_SNR, 1 above HIGH_SNR, linear in dB between.
float presence_indicator(float snr) {
    if (snr <= LOW_SNR) return 0.0f;
    if (snr >= HIGH_SNR) return 1.0f;
    return std::log(snr / LOW_SNR) / std::log(HIGH_SNR / LOW_SNR);
}

std::vector<float> hann_kernel() {
    std::vector<float> kernel(2 * HALF_WIDTH + 1);
    float sum = 0.0f;
    for (std::size_t i = 0; i < kernel.size(); ++i) {
        kernel[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i + 1) / double(kernel.size() + 1)));
        sum += kernel[i];
    }
    for (float& k : kernel) k /= sum;
    return kernel;
}

}  // namespace

SpeechAbsence::SpeechAbsence(std::size_t bins)
    : smoothed_snr_(bins + 2 * HALF_WIDTH, 0.0f),
      neighbourhood_snr_(bins),
      kernel_(hann_kernel()),
      absence_(bins, MAX_ABSENCE) {}

void SpeechAbsence::update(std::span<const float> prior_snr) {
    const std::size_t bins = absence_.size();
    float* const smoothed = &smoothed_snr_[HALF_WIDTH];
    double frame_sum = 0.0;
    for (std::size_t k = 0; k < bins; ++k) {
        smoothed[k] = SMOOTHING * smoothed[k] + (1.0f - SMOOTHING) * prior_snr[k];
        frame_sum += smoothed[k];
    }
    // Mirrored at DC and Nyquist, so the window needs no bounds checks.
    for (std::size_t i = 1; i <= HALF_WIDTH; ++i) {
        smoothed[-std::ptrdiff_t(i)] = smoothed[i];
        smoothed[bins - 1 + i] = smoothed[bins - 1 - i];
    }
    std::fill(neighbourhood_snr_.begin(), neighbourhood_snr_.end(), 0.0f);
    for (std::size_t m = 0; m < kernel_.size(); ++m) {
        const float weight = kernel_[m];
        const float* shifted = &smoothed_snr_[m];
        for (std::size_t k = 0; k < bins; ++k) neighbourhood_snr_[k] += weight * shifted[k];
    }

    // The frame counts as speech while its SNR rises, and then as long as it
    // stays near the peak it rose to.
    const float frame_snr = float(frame_sum / double(bins));
    float frame_presence = 0.0f;
    if (frame_snr > LOW_SNR) {
        if (frame_snr > previous_frame_snr_) {
            frame_presence = 1.0f;
            peak_frame_snr_ = std::clamp(frame_snr, MIN_PEAK, MAX_PEAK);
        } else {
            frame_presence = presence_indicator(frame_snr / peak_frame_snr_);
        }
    }
    previous_frame_snr_ = frame_snr;

    for (std::size_t k = 0; k < bins; ++k)
        absence_[k] = std::min(1.0f - presence_indicator(neighbourhood_snr_[k]) * frame_presence, MAX_ABSENCE);
}

}  // namespace deep_filter
