// One WAV file through the suppressor, streamed, written all or nothing.
#pragma once

#include <filesystem>

namespace deep_filter {

struct DenoiseJob {
    std::filesystem::path input;
    std::filesystem::path output_folder;
    int attenuation_limit_db = 100;
};

// Writes `output_folder / input.filename()` in the input's format. Throws
// std::runtime_error, and then leaves nothing behind.
void denoise_file(const DenoiseJob& job);

}  // namespace deep_filter
