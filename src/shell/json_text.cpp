/*
 * Repairs UTF-8, writes compact JSON and words the messages for type mismatches. utf8_sequence
 * checks one encoded character, rejecting overlong forms, surrogates and code points above
 * U+10FFFF. lossy_utf8 walks a string with it, copying good sequences and writing U+FFFD for bad
 * ones. The compact_json overloads leave invalid UTF-8 to the library's replace handler.
 * found_value_text names a value by kind, using shortest_positional_point for floats and an
 * escaped quoted form for strings, and invalid_type wraps that in the full message.
 */
#include "shell/json_text.h"

#include <cstdint>
#include <cstdio>

#include "shell/number_text.h"

namespace qa {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t len;
    std::uint32_t cp;
    // Lead bytes 0xC0 and 0xC1 are excluded because they could only begin overlong two-byte forms;
    // bytes above 0xF4 would exceed U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid as a whole.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong longer forms are caught by their decoded value: E0 80 80 decodes to 0, which is
    // below 0x800.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    // Surrogates are not scalar values: ED A0 80 decodes to 0xD800 and is rejected.
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return len;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = utf8_sequence(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skip the maximal invalid prefix the way decoders do: one byte, plus
            // any continuation bytes that could not start a sequence.
            ++i;
            // Example: for E2 82 followed by 'A', the sequence at E2 fails because 'A' is not a
            // continuation byte. One U+FFFD is written and the lone 0x82 is skipped, so the output
            // is U+FFFD then 'A'.
            while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 &&
                   utf8_sequence(bytes, i) == 0)
                ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string compact_json(const nlohmann::json& value) {
    // An indent of -1 means no whitespace at all, and ensure_ascii false keeps non-ASCII text as
    // raw UTF-8.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string compact_json(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

namespace {

std::string debug_quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace

std::string found_value_text(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case nlohmann::json::value_t::number_integer:
            return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case nlohmann::json::value_t::number_unsigned:
            // Unsigned values get their own case so numbers above the int64 range print correctly.
            return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case nlohmann::json::value_t::number_float:
            // A float of 50 reads "floating point `50.0`".
            return "floating point `" + shortest_positional_point(v.get<double>()) + "`";
        case nlohmann::json::value_t::string: return "string " + debug_quoted(v.get_ref<const std::string&>());
        case nlohmann::json::value_t::array: return "sequence";
        case nlohmann::json::value_t::object: return "map";
        case nlohmann::json::value_t::binary: return "byte array";
        case nlohmann::json::value_t::discarded: return "discarded";
    }
    // This is reached only when the type enum holds a value outside the listed cases.
    return "unknown";
}

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
    return "invalid type: " + found_value_text(found) + ", expected " + std::string(expected);
}

}  // namespace qa
