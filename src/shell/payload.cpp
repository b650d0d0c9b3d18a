/*
 * Turns a request body into bytes for octet-stream, else into parsed JSON. Parser exceptions
 * become failures carrying their text.
 */
#include "shell/payload.h"

namespace qa {

Result<Payload> parse_payload(std::string_view content_type, std::string body) {
    if (content_type.starts_with("application/octet-stream")) return Payload(Bytes(body.begin(), body.end()));
    // An empty JSON body counts as an empty object, so calls without arguments still parse.
    if (body.empty()) return Payload(nlohmann::json::object());
    try {
        return Payload(nlohmann::json::parse(body));
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("the call's arguments are not valid JSON: ") + e.what());
    }
}

}  // namespace qa
