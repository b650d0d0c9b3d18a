// The parts of a file name as the app reads them: the final component, its
// stem and its extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qa {

// The last component that is not empty and not ".", ignoring trailing
// separators; none for an empty path, a root, or a path ending in "..".
std::optional<std::string_view> final_component(std::string_view path);

// The extension: the text after the last dot of the component, when that dot
// is not its first character ("take." has the empty extension, ".wav" none).
std::optional<std::string_view> extension_of(std::string_view component);

// The stem: the component up to its last dot, or all of it when extension_of
// finds none (".notes" stays ".notes").
std::string_view stem_of(std::string_view component);

// Full Unicode lower-casing (the Kelvin sign becomes "k"); none when the text
// is not valid UTF-8.
std::optional<std::string> unicode_lower(std::string_view text);

// Whether the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace qa
