// The bridge's argument reader: a named member of the call's payload, converted
// to the wanted type, or the exact text of why it cannot be.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/call.h"
#include "shell/result.h"

namespace qa {

// "invalid args `{key}` for command `{name}`: {detail}"
std::string arg_error(std::string_view command, std::string_view key, std::string_view detail);

// The member's JSON value, or the bytes-payload / missing-key text (already
// prefixed by arg_error).
Result<const nlohmann::json*> arg_value(const Invoke& call, std::string_view key);

Result<std::string> arg_string(const Invoke& call, std::string_view key);
Result<std::vector<std::string>> arg_string_list(const Invoke& call, std::string_view key);

}  // namespace qa
