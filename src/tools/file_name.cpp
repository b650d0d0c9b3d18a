/*
 * Splits slash-separated paths into final component, stem and extension as views into the caller's
 * text. It also lower-cases text with ICU's root locale after checking that it is valid UTF-8.
 */
#include "tools/file_name.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "shell/json_text.h"

namespace qa {

std::optional<std::string_view> final_component(std::string_view path) {
    while (!path.empty()) {
        const std::size_t slash = path.rfind('/');
        const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        // ".." ends the search at once, so "a/b/.." has no final component rather than "b".
        if (last == "..") return std::nullopt;
        if (!last.empty() && last != ".") return last;
        // Example: "a/b/./" drops "" and then ".", and returns "b".
        if (slash == std::string_view::npos) break;
        path = path.substr(0, slash);
    }
    return std::nullopt;
}

std::optional<std::string_view> extension_of(std::string_view component) {
    const std::size_t dot = component.rfind('.');
    // A dot at 0 marks a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return component.substr(dot + 1);
}

std::string_view stem_of(std::string_view component) {
    const std::size_t dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return component;
    return component.substr(0, dot);
}

bool is_valid_utf8(std::string_view text) { return lossy_utf8(text) == text; }

std::optional<std::string> unicode_lower(std::string_view text) {
    // Invalid text is refused before ICU sees it; the length is cast to ICU's int32_t length type.
    if (!is_valid_utf8(text)) return std::nullopt;
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

}  // namespace qa
