// Scale-invariant signal-to-distortion ratio (Le Roux et al., 2019).
#pragma once

#include <span>

namespace deep_filter {

// SI-SDR in dB of `estimate` against the clean `reference` (same length), both
// with their means removed.
double si_sdr_db(std::span<const float> reference, std::span<const float> estimate);

}  // namespace deep_filter
