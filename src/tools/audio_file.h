// Whether a path names an audio file, by its extension alone.
#pragma once

#include <array>
#include <string_view>

namespace qa {

// Lower case, without the dot. The page's open-files dialog filters by the
// same list.
inline constexpr std::array<std::string_view, 42> AUDIO_EXTENSIONS = {
    "wav", "mp3", "m4a", "aac", "flac", "ogg", "oga", "opus", "wma",  "aiff", "aif", "aifc", "caf", "au",
    "snd", "w64", "amr", "awb", "3ga",  "mp2", "mp1", "mka",  "weba", "spx",  "ac3", "eac3", "dts", "m4b",
    "m4r", "wv",  "ape", "tta", "tak",  "mpc", "dsf", "mlp",  "thd",  "voc",  "gsm", "oma",  "at3", "ra"};

// True when the final component's extension, lower-cased with full Unicode
// case mapping, is in AUDIO_EXTENSIONS. Trailing separators and "." components
// are ignored; a name that starts with its only dot (".wav") has no extension.
// The file is never opened.
bool is_audio_file(std::string_view path);

}  // namespace qa
