/*
 * Builds and serialises the analysis record. build_analysis scales the whole spectrum to bytes
 * against its loudest value and encodes them as base64. analysis_json writes the record as compact
 * JSON by hand, sending every floating value through append_number, which chooses between fixed
 * and exponent notation.
 */
#include "analyze/analysis.h"

#include <sodium.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace qa {

namespace {

// The shortest text that reads back as the same value (in the value's own
// precision): positional from 1e-5 up to 1e21, a whole value with ".0", and
// exponent notation beyond ("1e21", "1.5e-7").
template <class Float>
void append_number(std::string& out, Float v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    // Shortest scientific form first, only to learn the decimal exponent.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = sci.find('e');
    int exponent = 0;
    // from_chars does not accept a leading '+', so it is skipped.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
    // point counts digits before the decimal point. For 123.4 (1.234e+02) point is 3, so it prints
    // fixed. For 1.5e-7 point is -6, so it takes an exponent; 1e21 gives 22 and does too.
    const int point = exponent + 1;
    // Zero is kept positional and prints as "0.0".
    if (v == 0 || (point > -5 && point <= 21)) {
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        const std::string_view fixed(buf, static_cast<std::size_t>(res.ptr - buf));
        out += fixed;
        // A whole value such as 5 prints as "5" in fixed form.
        if (fixed.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    out += sci.substr(0, e);
    out += 'e';
    // to_string drops the "+" and the leading zero: "e+02" becomes "e2".
    out += std::to_string(exponent);
}

}  // namespace

std::string base64_text(std::span<const std::uint8_t> bytes) {
    constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
    text.pop_back();  // the terminating NUL counted in the encoded length
    return text;
}

Analysis build_analysis(double duration, StepSizes sizes, StepValues values) {
    // One loudest value for the whole file, so every column shares one scale.
    const auto bytes = spectrogram_bytes(values.spectrum, loudest_value(values.spectrum));
    return Analysis{
        .duration = duration,
        .steps = values.peaks.size(),
        .bins = static_cast<std::uint32_t>(SPECTRUM_BINS),
        .step_seconds = static_cast<double>(sizes.hop) / static_cast<double>(ANALYSIS_SAMPLE_RATE),
        .spectrogram = base64_text(bytes),
        .peaks = std::move(values.peaks),
    };
}

std::string analysis_json(const Analysis& analysis) {
    std::string out;
    // Room for the base64 text, about 16 characters per peak, and the keys.
    out.reserve(analysis.spectrogram.size() + 16 * analysis.peaks.size() + 128);
    out += "{\"duration\":";
    append_number(out, analysis.duration);
    out += ",\"steps\":";
    out += std::to_string(analysis.steps);
    out += ",\"bins\":";
    out += std::to_string(analysis.bins);
    out += ",\"step_seconds\":";
    append_number(out, analysis.step_seconds);
    // Base64 needs no escaping.
    out += ",\"spectrogram\":\"";
    out += analysis.spectrogram;
    out += "\",\"peaks\":[";
    for (std::size_t i = 0; i < analysis.peaks.size(); ++i) {
        if (i > 0) out += ',';
        append_number(out, analysis.peaks[i]);
    }
    out += "]}";
    return out;
}

}  // namespace qa
