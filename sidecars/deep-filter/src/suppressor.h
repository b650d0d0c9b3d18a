// Noise suppression of interleaved multichannel audio, each channel on its own.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "channel_suppressor.h"

namespace deep_filter {

class Suppressor {
public:
    Suppressor(std::size_t channels, float attenuation_limit_db);

    // `interleaved` holds whole frames (a multiple of the channel count);
    // appends the interleaved frames that are final.
    void process(std::span<const float> interleaved, std::vector<float>& output);

    // Ends the stream: appends the rest, so output and input match in length.
    void finish(std::vector<float>& output);

private:
    void append_interleaved(std::vector<float>& output);

    std::vector<ChannelSuppressor> channels_;
    std::vector<float> channel_input_;
    std::vector<std::vector<float>> channel_output_;
};

// The whole of `interleaved` at once.
std::vector<float> suppress(std::span<const float> interleaved, std::size_t channels, float attenuation_limit_db);

}  // namespace deep_filter
