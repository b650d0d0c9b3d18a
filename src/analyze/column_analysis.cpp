#include "analyze/column_analysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "shell/fault.h"

namespace qa {

namespace {

// FFTW's planner shares wisdom and tables between plans: making or destroying
// a plan must not overlap with another analysis doing the same.
std::mutex planner_lock;

}  // namespace

struct StepTransform::Plan {
    fftwf_complex* work;
    fftwf_plan plan;

    Plan() {
        std::lock_guard lock(planner_lock);
        work = fftwf_alloc_complex(FFT_SIZE);
        if (!work) fault("no memory for the transform's work buffer");
        // FFTW_ESTIMATE chooses the algorithm without timing it, so every
        // analysis on this machine computes the same sums in the same order.
        plan = fftwf_plan_dft_1d(static_cast<int>(FFT_SIZE), work, work, FFTW_FORWARD, FFTW_ESTIMATE);
        if (!plan) fault("FFTW could not plan a 512-point transform");
    }
    ~Plan() {
        std::lock_guard lock(planner_lock);
        fftwf_destroy_plan(plan);
        fftwf_free(work);
    }
};

std::array<float, FFT_SIZE> hann_window() {
    // In single precision and in this order: i, times 2pi rounded to a float,
    // times 1/512, then the float cosine.
    std::array<float, FFT_SIZE> w;
    for (std::size_t i = 0; i < FFT_SIZE; ++i)
        w[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 6.2831855f * 0.001953125f);
    return w;
}

StepTransform::StepTransform() : window_(hann_window()), plan_(std::make_unique<Plan>()) {}

StepTransform::~StepTransform() = default;

void StepTransform::append_spectrum(std::span<const float> head, std::vector<float>& spectrum) {
    fftwf_complex* c = plan_->work;
    const std::size_t n = std::min(head.size(), FFT_SIZE);
    for (std::size_t i = 0; i < n; ++i) {
        c[i][0] = head[i] * window_[i];
        c[i][1] = 0.0f;
    }
    for (std::size_t i = n; i < FFT_SIZE; ++i) c[i][0] = c[i][1] = 0.0f;
    fftwf_execute(plan_->plan);
    // Bin 0, the constant part, is never shown.
    for (std::size_t m = 0; m < SPECTRUM_BINS; ++m) {
        const float a = std::hypot(c[2 * m + 1][0], c[2 * m + 1][1]);
        const float b = std::hypot(c[2 * m + 2][0], c[2 * m + 2][1]);
        spectrum.push_back(20.0f * std::log10(std::fmax(a, b) + MAGNITUDE_EPSILON));
    }
}

float largest_magnitude(std::span<const float> samples, float so_far) {
    for (float x : samples) {
        const float a = std::fabs(x);
        // False for not-a-number, which is how such samples stay out.
        if (a > so_far) so_far = a;
    }
    return so_far;
}

void analyse_step(std::span<const float> head, std::uint64_t hop, float largest_beyond_head,
                  StepTransform& transform, StepValues& out) {
    const auto within_hop = static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), hop));
    const float largest = largest_magnitude(head.first(within_hop), largest_beyond_head);
    out.peaks.push_back(std::min(largest, 1.0f));
    transform.append_spectrum(head, out.spectrum);
}

float loudest_value(std::span<const float> spectrum) {
    float loudest = std::numeric_limits<float>::lowest();
    for (float v : spectrum)
        if (v > loudest) loudest = v;
    return loudest;
}

std::vector<std::uint8_t> spectrogram_bytes(std::span<const float> spectrum, float loudest) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(spectrum.size());
    const float floor = loudest + -DB_RANGE;
    for (float v : spectrum) {
        float r = (v - floor) / DB_RANGE;
        // std::clamp keeps a not-a-number value, which becomes 0 below.
        r = std::clamp(r, 0.0f, 1.0f);
        r = std::clamp(r * 255.0f, 0.0f, 255.0f);
        bytes.push_back(std::isnan(r) ? 0 : static_cast<std::uint8_t>(r));
    }
    return bytes;
}

}  // namespace qa
