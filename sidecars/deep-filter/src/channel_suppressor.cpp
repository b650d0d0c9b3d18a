#include "channel_suppressor.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "lsa_gain.h"
#include "noise_tracker.h"
#include "speech_absence.h"

namespace deep_filter {
namespace {

constexpr std::size_t BINS = FRAME_SIZE / 2 + 1;
// The first frame starts this far before the first sample, so every sample is
// covered by the same number of frames and the output can be cut to align.
constexpr std::size_t LEAD = FRAME_SIZE - HOP_SIZE;
static_assert(LEAD % HOP_SIZE == 0, "the lead-in must be whole hops");

// The noise estimate starts from the mean periodogram of the first frames, then
// the tracker runs once over the first two seconds before the real pass: a
// recording that opens with speech would otherwise start from speech power.
constexpr std::size_t INIT_FRAMES = 8;
constexpr std::size_t WARM_UP_FRAMES = 2 * SAMPLE_RATE / HOP_SIZE;
constexpr std::size_t PRE_ROLL = (WARM_UP_FRAMES - 1) * HOP_SIZE + FRAME_SIZE;

// Decision-directed a-priori SNR: weight of the previous frame's estimate. The
// smoothing, and the lower bound of -25 dB, keep the residual noise from
// breaking into musical tones.
constexpr float PRIOR_SMOOTHING = 0.9f;
constexpr float MIN_PRIOR_SNR = 0.0031622777f;
// Gain where speech is surely absent: -40 dB, or the attenuation limit if that
// is less deep. Deeper would only harden the edges of words.
constexpr float ABSENT_GAIN = 0.01f;

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
struct FftwPlanDestroy {
    void operator()(fftwf_plan p) const { fftwf_destroy_plan(p); }
};
using FftwPlan = std::unique_ptr<std::remove_pointer_t<fftwf_plan>, FftwPlanDestroy>;

std::vector<float> sqrt_hann_window() {
    std::vector<float> window(FRAME_SIZE);
    for (std::size_t n = 0; n < FRAME_SIZE; ++n)
        window[n] = float(std::sin(std::numbers::pi * double(n) / double(FRAME_SIZE)));
    return window;
}

}  // namespace

struct ChannelSuppressor::State {
    explicit State(float attenuation_limit_db)
        : bypass(attenuation_limit_db <= 0.0f),
          gain_floor(std::pow(10.0f, -attenuation_limit_db / 20.0f)),
          log_absent_gain(std::log(std::max(ABSENT_GAIN, gain_floor))),
          window(sqrt_hann_window()),
          time(static_cast<float*>(fftwf_malloc(sizeof(float) * FRAME_SIZE))),
          spectrum(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * BINS))),
          forward(fftwf_plan_dft_r2c_1d(int(FRAME_SIZE), time.get(), spectrum.get(), FFTW_ESTIMATE)),
          inverse(fftwf_plan_dft_c2r_1d(int(FRAME_SIZE), spectrum.get(), time.get(), FFTW_ESTIMATE)),
          power(BINS),
          previous_clean_power(BINS, 0.0f),
          prior_snr(BINS, MIN_PRIOR_SNR),
          overlap_add(FRAME_SIZE, 0.0f),
          noise(BINS, double(HOP_SIZE) / SAMPLE_RATE),
          absence(BINS),
          pending(LEAD, 0.0f) {
        // Analysis times synthesis window is Hann, whose shifted copies add up
        // to a constant; that constant and FFTW's unscaled inverse are undone here.
        double overlap = 0.0;
        for (std::size_t n = 0; n < FRAME_SIZE; n += HOP_SIZE) overlap += double(window[n]) * window[n];
        synthesis_scale = float(1.0 / (overlap * FRAME_SIZE));
    }

    void analyse(const float* frame) {
        for (std::size_t n = 0; n < FRAME_SIZE; ++n) time[n] = frame[n] * window[n];
        fftwf_execute(forward.get());
        for (std::size_t k = 0; k < BINS; ++k)
            power[k] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
    }

    // Called before the first frame, with the pre-roll in pending[LEAD, real_end)
    // and zeros around it. The mean periodogram weights each frame by how much
    // of its window lies on real samples; the warm-up uses whole frames only.
    void start_noise_estimate(std::size_t real_end) {
        double window_energy = 0.0;
        for (float w : window) window_energy += double(w) * w;
        const std::size_t frames = std::min(INIT_FRAMES, (pending.size() - FRAME_SIZE) / HOP_SIZE + 1);
        std::vector<double> sum(BINS, 0.0);
        double coverage = 0.0;
        for (std::size_t j = 0; j < frames; ++j) {
            const std::size_t start = j * HOP_SIZE;
            const std::size_t first = std::max(start, LEAD) - start;
            const std::size_t last = std::min(start + FRAME_SIZE, std::max(real_end, start)) - start;
            for (std::size_t n = first; n < last; ++n) coverage += double(window[n]) * window[n] / window_energy;
            analyse(&pending[start]);
            for (std::size_t k = 0; k < BINS; ++k) sum[k] += power[k];
        }
        std::vector<float> initial(BINS);
        for (std::size_t k = 0; k < BINS; ++k) initial[k] = float(sum[k] / coverage);
        noise.reset(initial);

        const std::size_t warm_up_end = std::min(real_end, PRE_ROLL);
        for (std::size_t start = LEAD; start + FRAME_SIZE <= warm_up_end; start += HOP_SIZE) {
            analyse(&pending[start]);
            noise.update(power);
        }
        noise_started = true;
    }

    // Optimally modified LSA: the LSA gain where speech is present, the absent
    // gain where not, weighted in the log domain by the presence probability.
    void process_frame(const float* frame, std::vector<float>& output) {
        analyse(frame);
        noise.update(power);
        absence.update(prior_snr);
        const std::span<const float> noise_power = noise.noise_power();
        const std::span<const float> absence_probability = absence.probability();
        for (std::size_t k = 0; k < BINS; ++k) {
            const float posterior_snr = power[k] / noise_power[k];
            const float xi = std::max(PRIOR_SMOOTHING * previous_clean_power[k] / noise_power[k] +
                                          (1.0f - PRIOR_SMOOTHING) * std::max(posterior_snr - 1.0f, 0.0f),
                                      MIN_PRIOR_SNR);
            prior_snr[k] = xi;
            const float v = xi * posterior_snr / (1.0f + xi);
            const float q = absence_probability[k];
            const float presence = 1.0f / (1.0f + q / (1.0f - q) * (1.0f + xi) * std::exp(-std::min(v, 80.0f)));
            const float present_gain = std::min(lsa_gain(xi, posterior_snr), 1.0f);
            const float log_gain = presence * std::log(present_gain) + (1.0f - presence) * log_absent_gain;
            const float gain = std::clamp(std::exp(log_gain), gain_floor, 1.0f);
            previous_clean_power[k] = gain * gain * power[k];
            spectrum[k][0] *= gain;
            spectrum[k][1] *= gain;
        }
        fftwf_execute(inverse.get());
        for (std::size_t n = 0; n < FRAME_SIZE; ++n) overlap_add[n] += time[n] * window[n] * synthesis_scale;

        if (lead_to_drop > 0) {
            lead_to_drop -= HOP_SIZE;
        } else {
            output.insert(output.end(), overlap_add.begin(), overlap_add.begin() + HOP_SIZE);
            emitted += HOP_SIZE;
        }
        std::copy(overlap_add.begin() + HOP_SIZE, overlap_add.end(), overlap_add.begin());
        std::fill(overlap_add.end() - HOP_SIZE, overlap_add.end(), 0.0f);
    }

    void run_frames(std::vector<float>& output) {
        std::size_t start = 0;
        for (; pending.size() - start >= FRAME_SIZE; start += HOP_SIZE) process_frame(&pending[start], output);
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(start));
    }

    const bool bypass;
    const float gain_floor;
    const float log_absent_gain;
    const std::vector<float> window;
    float synthesis_scale;
    std::unique_ptr<float[], FftwFree> time;
    std::unique_ptr<fftwf_complex[], FftwFree> spectrum;
    FftwPlan forward;
    FftwPlan inverse;
    std::vector<float> power;
    std::vector<float> previous_clean_power;
    std::vector<float> prior_snr;
    std::vector<float> overlap_add;
    NoiseTracker noise;
    SpeechAbsence absence;
    bool noise_started = false;
    // Input not yet consumed by a frame; starts with the zero lead-in.
    std::vector<float> pending;
    std::size_t lead_to_drop = LEAD;
    std::size_t received = 0;
    std::size_t emitted = 0;
};

ChannelSuppressor::ChannelSuppressor(float attenuation_limit_db)
    : state_(std::make_unique<State>(attenuation_limit_db)) {}
ChannelSuppressor::~ChannelSuppressor() = default;
ChannelSuppressor::ChannelSuppressor(ChannelSuppressor&&) noexcept = default;
ChannelSuppressor& ChannelSuppressor::operator=(ChannelSuppressor&&) noexcept = default;

void ChannelSuppressor::process(std::span<const float> input, std::vector<float>& output) {
    State& s = *state_;
    if (s.bypass) {
        output.insert(output.end(), input.begin(), input.end());
        return;
    }
    s.pending.insert(s.pending.end(), input.begin(), input.end());
    s.received += input.size();
    if (!s.noise_started) {
        if (s.pending.size() < PRE_ROLL) return;
        s.start_noise_estimate(s.pending.size());
    }
    s.run_frames(output);
}

void ChannelSuppressor::finish(std::vector<float>& output) {
    State& s = *state_;
    if (s.bypass || s.received == s.emitted) return;
    // Zeros after the end, enough for the frames that complete the last samples.
    const std::size_t real_end = s.pending.size();
    const std::size_t frames = (s.pending.size() + HOP_SIZE - 1) / HOP_SIZE;
    s.pending.resize((frames - 1) * HOP_SIZE + FRAME_SIZE, 0.0f);
    if (!s.noise_started) s.start_noise_estimate(real_end);
    s.run_frames(output);
    output.resize(output.size() - (s.emitted - s.received));
    s.emitted = s.received;
}

}  // namespace deep_filter
