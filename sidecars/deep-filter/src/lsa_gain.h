// Ephraim-Malah log-spectral-amplitude estimator gain.
#pragma once

namespace deep_filter {

// MMSE log-spectral-amplitude gain for a-priori SNR `xi` and a-posteriori SNR
// `gamma` (both as power ratios, xi > 0). Not capped: callers bound it.
float lsa_gain(float xi, float gamma);

}  // namespace deep_filter
