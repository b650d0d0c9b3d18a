// Test signals made on the spot: speech-like sound, noises, and measures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace deep_filter::test {

inline constexpr double RATE = 48000.0;

// Voiced syllables with gaps, three to four a second: a sawtooth source with a
// gliding pitch (100-220 Hz) through three formant resonators, under a smooth
// envelope. Enough like speech for a suppressor: harmonic, formant-shaped,
// starting and stopping.
inline std::vector<float> speech_like(double seconds, unsigned seed) {
    std::mt19937 random(seed);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    std::vector<float> out(std::size_t(seconds * RATE), 0.0f);
    std::size_t at = std::size_t(uniform(0.02, 0.1) * RATE);
    while (at < out.size()) {
        const std::size_t length = std::min(std::size_t(uniform(0.15, 0.3) * RATE), out.size() - at);
        const double f0_start = uniform(100.0, 220.0), f0_end = f0_start * uniform(0.8, 1.2);
        const double formants[3] = {uniform(300.0, 800.0), uniform(900.0, 2200.0), uniform(2400.0, 3200.0)};
        double phase = 0.0;
        double state[3][2] = {};
        for (std::size_t i = 0; i < length; ++i) {
            const double t = double(i) / double(length);
            phase += (f0_start + (f0_end - f0_start) * t) / RATE;
            phase -= std::floor(phase);
            const double source = 2.0 * phase - 1.0;
            double voiced = 0.0;
            for (int f = 0; f < 3; ++f) {  // two-pole resonator, 100 Hz wide
                const double r = std::exp(-std::numbers::pi * 100.0 / RATE);
                const double c = 2.0 * r * std::cos(2.0 * std::numbers::pi * formants[f] / RATE);
                const double y = (1.0 - r) * source + c * state[f][0] - r * r * state[f][1];
                state[f][1] = state[f][0];
                state[f][0] = y;
                voiced += y / (f + 1);
            }
            out[at + i] = float(voiced * std::sin(std::numbers::pi * t));
        }
        at += length + std::size_t(uniform(0.05, 0.2) * RATE);
    }
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::abs(v));
    for (float& v : out) v *= 0.5f / peak;
    return out;
}

inline std::vector<float> white_noise(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> out(length);
    for (float& v : out) v = normal(random);
    return out;
}

// Integrated white noise, leaking below 20 Hz so it does not drift.
inline std::vector<float> brown_noise(std::size_t length, unsigned seed) {
    std::vector<float> out = white_noise(length, seed);
    const float leak = float(std::exp(-2.0 * std::numbers::pi * 20.0 / RATE));
    float level = 0.0f;
    for (float& v : out) v = level = leak * level + v;
    return out;
}

// Mains hum: 50 Hz and its next three harmonics.
inline std::vector<float> hum(std::size_t length) {
    std::vector<float> out(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = double(i) / RATE;
        double v = 0.0;
        for (int h = 1; h <= 4; ++h) v += std::sin(2.0 * std::numbers::pi * 50.0 * h * t) / h;
        out[i] = float(v);
    }
    return out;
}

inline double mean_power(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) sum += double(v) * v;
    return sum / double(x.size());
}

inline double db(double ratio) { return 10.0 * std::log10(ratio); }

// `speech` plus `noise` scaled to the given SNR.
inline std::vector<float> mix(const std::vector<float>& speech, const std::vector<float>& noise, double snr_db) {
    const double gain = std::sqrt(mean_power(speech) / mean_power(noise) * std::pow(10.0, -snr_db / 10.0));
    std::vector<float> out(speech.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = speech[i] + float(gain * noise[i]);
    return out;
}

}  // namespace deep_filter::test
