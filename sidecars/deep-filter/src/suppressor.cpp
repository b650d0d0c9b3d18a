/*
 * Splits interleaved audio into one buffer per channel, runs that channel's ChannelSuppressor on
 * it and interleaves the results back. channel_input_ is reused for each channel in turn.
 * channel_output_ collects each channel's ready samples until append_interleaved copies them out
 * and clears them.
 */
#include "suppressor.h"

#include <stdexcept>

namespace deep_filter {

// Every channel gets its own suppressor with the same limit, so channels share no noise estimate.
Suppressor::Suppressor(std::size_t channels, float attenuation_limit_db) : channel_output_(channels) {
    if (channels == 0) throw std::invalid_argument("no channels");
    channels_.reserve(channels);
    for (std::size_t c = 0; c < channels; ++c) channels_.emplace_back(attenuation_limit_db);
}

void Suppressor::process(std::span<const float> interleaved, std::vector<float>& output) {
    const std::size_t channels = channels_.size();
    // The check runs before any channel processes, so no channel gets ahead of another.
    if (interleaved.size() % channels != 0) throw std::invalid_argument("partial frame in interleaved input");
    const std::size_t frames = interleaved.size() / channels;
    channel_input_.resize(frames);
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) channel_input_[i] = interleaved[i * channels + c];
        channels_[c].process(channel_input_, channel_output_[c]);
    }
    append_interleaved(output);
}

void Suppressor::finish(std::vector<float>& output) {
    for (std::size_t c = 0; c < channels_.size(); ++c) channels_[c].finish(channel_output_[c]);
    append_interleaved(output);
}

// Every channel has seen the same number of samples, so each has the same
// number ready.
void Suppressor::append_interleaved(std::vector<float>& output) {
    const std::size_t channels = channels_.size();
    // Takes the count from channel 0 alone, e.g. 512 ready frames of stereo append 1024 values.
    const std::size_t frames = channel_output_[0].size();
    const std::size_t base = output.size();
    output.resize(base + frames * channels);
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) output[base + i * channels + c] = channel_output_[c][i];
        channel_output_[c].clear();
    }
}

// A single process call followed by finish, so the output has the input's length.
std::vector<float> suppress(std::span<const float> interleaved, std::size_t channels, float attenuation_limit_db) {
    Suppressor suppressor(channels, attenuation_limit_db);
    std::vector<float> output;
    output.reserve(interleaved.size());
    suppressor.process(interleaved, output);
    suppressor.finish(output);
    return output;
}

}  // namespace deep_filter
