/*
 * Builds a URL scope from a JSON list of {"url": pattern} entries and checks URLs against it. A
 * URL passes only when it has no control characters and a well-formed scheme. After that scheme is
 * lower-cased, the URL must also match at least one pattern through matches_pattern. A single bad
 * entry fails the whole scope.
 */
#include "shell/url_scope.h"

#include <algorithm>
#include <optional>

#include "shell/pattern.h"

namespace qa {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Schemes are case-insensitive, so "HTTPS://x" is held to the "https://*" rule.
std::optional<std::string> with_lower_scheme(std::string_view url) {
    std::size_t colon = url.find(':');
    // A scheme must start with a letter; no colon or an empty scheme means the URL is refused.
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return std::nullopt;
    std::string out(url);
    for (std::size_t i = 0; i < colon; ++i) {
        char c = out[i];
        bool ok = is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!ok) return std::nullopt;
        // Only the scheme is lowered; the rest of the URL keeps its case.
        if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

Result<UrlScope> UrlScope::from_json(const nlohmann::json& scope) {
    UrlScope out;
    // Null yields the empty scope, which allows no URL.
    if (scope.is_null()) return out;
    if (!scope.is_array()) return fail("a URL scope must be a list");
    for (const auto& entry : scope) {
        auto url = entry.is_object() ? entry.find("url") : entry.end();
        if (!entry.is_object() || url == entry.end() || !url->is_string())
            return fail("every URL scope entry needs a \"url\" text");
        out.patterns_.push_back(url->get<std::string>());
    }
    return out;
}

bool UrlScope::allows(std::string_view url) const {
    // Bytes below 0x20 and DEL are refused before any matching, so an embedded newline or tab
    // never reaches a pattern.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    auto normal = with_lower_scheme(url);
    if (!normal) return false;
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&](const std::string& p) { return matches_pattern(p, *normal); });
}

}  // namespace qa
