/*
 * Builds the error text from strerror_l under a C locale made once on first use, with fixed text
 * if newlocale fails.
 */
#include "shell/os_error.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace qa {

std::string os_error_text(int err) {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const char* text = c_locale ? strerror_l(err, c_locale) : "Unknown error";
    return std::string(text) + " (os error " + std::to_string(err) + ")";
}

}  // namespace qa
