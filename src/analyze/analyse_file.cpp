/*
 * Runs the whole analysis of one audio file: it probes the duration, derives step sizes from it,
 * streams ffmpeg's decoded mono floats through the step cutter, waits for ffmpeg, and builds the
 * Analysis. Every failure becomes a Result error carrying the user-facing message. When ffmpeg
 * exits badly, its error output is added only if it is valid UTF-8, with Unicode white space
 * trimmed from both ends.
 */
#include "analyze/analyse_file.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "analyze/decode_child.h"
#include "jobs/ffmpeg_args.h"
#include "shell/json_text.h"
#include "tools/find_ffmpeg.h"
#include "tools/probe_duration.h"

namespace qa {

namespace {

bool is_white_space(char32_t c) {
    // The code points of the Unicode White_Space property.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Continuation bytes have 10 as their top two bits.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The code point of one whole UTF-8 sequence.
char32_t code_point(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    // The lead byte's mask shrinks with the sequence length: 2 bytes keep 0x1F, 3 keep 0x0F, 4
    // keep 0x07.
    char32_t c = lead & (0x7F >> sequence.size());
    // Example: C2 A0 gives (0x02 << 6) | 0x20 = 0xA0, a no-break space.
    for (std::size_t i = 1; i < sequence.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return c;
}

// Unicode white space off both ends of valid UTF-8.
std::string_view trim(std::string_view s) {
    while (!s.empty()) {
        // n grows over continuation bytes until it spans the first whole sequence.
        std::size_t n = 1;
        while (n < s.size() && is_continuation(s[n])) ++n;
        if (!is_white_space(code_point(s.substr(0, n)))) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        // Steps back from the last byte to the lead byte of the final sequence.
        std::size_t start = s.size() - 1;
        while (start > 0 && is_continuation(s[start])) --start;
        if (!is_white_space(code_point(s.substr(start)))) break;
        s.remove_suffix(s.size() - start);
    }
    return s;
}

// ffmpeg's error output as the message shows it: nothing when it is not
// valid UTF-8.
std::string error_text(const std::string& raw) {
    // Text that lossy_utf8 would alter is dropped, which also ensures that trim only ever sees
    // whole sequences.
    if (lossy_utf8(raw) != raw) return {};
    return std::string(trim(raw));
}

}  // namespace

std::vector<std::string> decode_arguments(const std::string& path) {
    // -nostdin keeps ffmpeg off the inherited standard input, and "-" sends the output to standard
    // output.
    return {"-nostdin", "-loglevel", "error", "-i", ffmpeg_path_arg(path), "-f", "f32le", "-ac", "1", "-ar", "16000", "-"};
}

Result<Analysis> analyse_with(const std::optional<std::string>& ffmpeg, const std::string& path) {
    if (!ffmpeg) return fail("ffmpeg was not found");
    auto duration = probe_duration(*ffmpeg, path);
    if (!duration) return fail(duration.error());
    // The step sizes come from the probed duration, so the cut is fixed before any sample arrives.
    const StepSizes sizes = step_sizes(*duration);

    auto child = DecodeChild::start(*ffmpeg, decode_arguments(path));
    if (!child) return fail("ffmpeg failed to start: " + child.error());
    // On failure the child is killed and reaped as it goes out of scope.
    auto values = cut_into_steps([&](std::span<std::byte> buffer) { return child->read(buffer); }, sizes);
    if (!values) return fail(values.error());
    // Waiting starts only once the output has been read to its end.
    auto code = child->wait();
    if (!code) return fail("ffmpeg did not finish: " + code.error());
    // A child ended by a signal has no code, and an empty optional also compares unequal to 0, so
    // that case fails here too.
    if (*code != 0) return fail("ffmpeg failed: " + error_text(child->error_output()));
    return build_analysis(*duration, sizes, std::move(*values));
}

Result<Analysis> analyse_file(const std::string& path) { return analyse_with(find_ffmpeg(), path); }

}  // namespace qa
