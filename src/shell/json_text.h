// JSON text as the bridge writes it, and the words used to describe a JSON value
// in a type-mismatch message.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qa {

using ordered_json = nlohmann::ordered_json;

// Compact (no spaces or line breaks), members in insertion order, only the
// quotation mark, the backslash and control characters escaped. Text that is not
// valid UTF-8 has each bad sequence replaced by U+FFFD.
std::string compact_json(const nlohmann::json& value);
std::string compact_json(const ordered_json& value);

// Replace every byte sequence that is not valid UTF-8 with U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// "null", "boolean `true`", "integer `3`", "floating point `50.0`",
// "string \"a\"", "sequence", "map".
std::string found_value_text(const nlohmann::json& value);

// "invalid type: {found}, expected {expected}"
std::string invalid_type(const nlohmann::json& found, std::string_view expected);

}  // namespace qa
