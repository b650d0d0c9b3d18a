// Streaming short-time spectral noise suppressor for one 48 kHz channel.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace deep_filter {

inline constexpr int SAMPLE_RATE = 48000;
// 43 ms frames resolve hum harmonics and low-frequency noise from the speech
// harmonics beside them; 75 % overlap.
inline constexpr std::size_t FRAME_SIZE = 2048;
inline constexpr std::size_t HOP_SIZE = 512;

// Samples are floats with full scale at 1. The output is aligned with the
// input and, once finish() has run, exactly as long: the suppressor holds back
// what it cannot finish yet (the first two seconds, while it learns the noise,
// then under a frame) and never shifts the signal in time.
class ChannelSuppressor {
public:
    // Noise is attenuated by at most `attenuation_limit_db` (0 passes the
    // samples through untouched).
    explicit ChannelSuppressor(float attenuation_limit_db);
    ~ChannelSuppressor();
    ChannelSuppressor(ChannelSuppressor&&) noexcept;
    ChannelSuppressor& operator=(ChannelSuppressor&&) noexcept;

    // Appends to `output` the samples that are final.
    void process(std::span<const float> input, std::vector<float>& output);

    // Ends the stream: appends the rest, up to the input's length.
    void finish(std::vector<float>& output);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace deep_filter
