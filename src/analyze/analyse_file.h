// The analysis behind the sound picture: decode a file with ffmpeg into 16 kHz
// mono samples and turn it into an Analysis.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analyze/analysis.h"
#include "shell/result.h"

namespace qa {

// ffmpeg's arguments for the decode: the input as raw 32-bit little-endian
// floats, one channel at ANALYSIS_SAMPLE_RATE, on standard output.
std::vector<std::string> decode_arguments(const std::string& path);

// The whole analysis with the given ffmpeg (none: "ffmpeg was not found"):
// the duration probe, the decode and every step, on the calling thread.
// Blocks until ffmpeg has ended; fails with the message the user sees.
Result<Analysis> analyse_with(const std::optional<std::string>& ffmpeg, const std::string& path);

// analyse_with the ffmpeg that find_ffmpeg finds.
Result<Analysis> analyse_file(const std::string& path);

}  // namespace qa
