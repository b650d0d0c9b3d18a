// A-priori probability that a bin holds no speech, after Cohen's OM-LSA
// (2001): the a-priori SNR, smoothed over time and then over neighbouring
// bins and the whole frame, says where speech is likely.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace deep_filter {

class SpeechAbsence {
public:
    explicit SpeechAbsence(std::size_t bins);

    // Takes the a-priori SNR of the frame before the one about to be weighted.
    void update(std::span<const float> prior_snr);

    std::span<const float> probability() const { return absence_; }

private:
    std::vector<float> smoothed_snr_;  // with mirrored margins for the window over bins
    std::vector<float> neighbourhood_snr_;
    std::vector<float> kernel_;
    std::vector<float> absence_;
    float previous_frame_snr_ = 0.0f;
    float peak_frame_snr_ = 1.0f;
};

}  // namespace deep_filter
