// The answer of analyze_audio: a file's length, its peak strip and its
// spectrogram, and the JSON text the front end reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyze/column_analysis.h"
#include "analyze/step_cutter.h"

namespace qa {

struct Analysis {
    double duration;  // seconds, as the duration probe read them
    std::uint64_t steps;
    std::uint32_t bins;
    double step_seconds;
    std::string spectrogram;  // standard base64 of steps x bins bytes, step by step, low frequencies first
    std::vector<float> peaks;
};

// Standard base64 (A-Z, a-z, 0-9, +, /), padded with '=' to a multiple of 4.
std::string base64_text(std::span<const std::uint8_t> bytes);

// The record of a decode cut into steps of the given sizes; the bytes of the
// spectrogram are relative to the loudest of all its values.
Analysis build_analysis(double duration, StepSizes sizes, StepValues values);

// Compact JSON with the keys in the record's order. duration and step_seconds
// are the shortest text that reads back as the same double, the peaks the
// shortest that reads back as the same float; a whole value keeps ".0", very
// large and very small ones take an exponent, and a value that is not finite
// is null.
std::string analysis_json(const Analysis& analysis);

}  // namespace qa
