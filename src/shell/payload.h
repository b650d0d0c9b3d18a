#pragma once

#include <string>
#include <string_view>

#include "shell/call.h"
#include "shell/result.h"

namespace qa {

// The payload of a bridge request: raw bytes for an octet-stream body, else the
// body parsed as JSON (an empty body is an empty object). Invalid UTF-8, a lone
// surrogate escape or a number out of range fail with the parser's text.
Result<Payload> parse_payload(std::string_view content_type, std::string body);

}  // namespace qa
