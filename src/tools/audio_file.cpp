/*
 * Each step yields none on failure, so a path with no final component, no extension or invalid
 * UTF-8 gives false before the list lookup.
 */
#include "tools/audio_file.h"

#include <algorithm>

#include "tools/file_name.h"

namespace qa {

bool is_audio_file(std::string_view path) {
    const auto name = final_component(path);
    const auto extension = name ? extension_of(*name) : std::nullopt;
    const auto lower = extension ? unicode_lower(*extension) : std::nullopt;
    return lower && std::find(AUDIO_EXTENSIONS.begin(), AUDIO_EXTENSIONS.end(), *lower) != AUDIO_EXTENSIONS.end();
}

}  // namespace qa
