/*
 * Formats a double with no exponent and no locale influence. std::to_chars supplies the shortest
 * round-trip scientific text, which is split into sign, digit string and exponent. The decimal
 * point is then placed by hand, and shortest_positional_point adds ".0" to finite results that
 * have no point.
 */
#include "shell/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace qa {

std::string shortest_positional(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";

    // Scientific form gives the shortest round-trip digits and their exponent
    // without the positional rounding problems of chars_format::fixed.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);

    std::string out;
    std::size_t i = 0;
    if (sci[i] == '-') {
        out += '-';
        ++i;
    }
    std::string digits;
    for (; i < sci.size() && sci[i] != 'e'; ++i)
        if (sci[i] != '.') digits += sci[i];
    int exp = 0;
    // This skips the 'e' and an optional '+', since from_chars rejects a leading plus: "1.5e+02"
    // yields 2.
    std::from_chars(sci.data() + i + 1 + (sci[i + 1] == '+'), sci.data() + sci.size(), exp);

    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Zero prints as "0e+00"; the sign written earlier makes -0.0 come out as "-0".
    if (digits == "0") return out + "0";

    // The value is 0.d1d2d3... x 10^(exp+1).
    int point = exp + 1;
    // Examples: "1.5e+02" gives digits "15" and point 3, which is at least 2, so the result is
    // "150". "1.25e-03" gives point -2, so the result is "0." plus "00" plus "125".
    int n = static_cast<int>(digits.size());
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= n) {
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
    } else {
        // For "1.25e+00" the point is 1, giving "1.25".
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

std::string shortest_positional_point(double v) {
    std::string s = shortest_positional(v);
    if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
    return s;
}

}  // namespace qa
