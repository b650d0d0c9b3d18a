// The length of an audio file, read from what ffmpeg prints about its input.
#pragma once

#include <string>
#include <string_view>

#include "shell/result.h"

namespace qa {

// Runs ffmpeg once on the file ("-nostdin", "-hide_banner", "-i", path) and
// reads the length from its error output; blocks until ffmpeg has ended, so
// callers run it on the blocking pool. The exit status is ignored: without an
// output file ffmpeg fails after describing its input.
Result<double> probe_duration(const std::string& ffmpeg, const std::string& path);

// The seconds of the "Duration:" line in ffmpeg's error output (raw bytes;
// invalid UTF-8 becomes U+FFFD first): the first line
// that starts with that label after white space. Lines that merely contain it
// are skipped, since ffmpeg echoes the input's name and its metadata tags
// earlier. Fails with "Could not read the file length" or
// "Odd duration text: {text}".
Result<double> duration_from_ffmpeg_log(std::string_view log);


}  // namespace qa
