// The system's text for an error number, as the app shows it to users.
#pragma once

#include <string>

namespace qa {

// "No such file or directory (os error 2)": the C-locale description, so the
// text does not change with the locale that GTK sets for the process.
std::string os_error_text(int err);

}  // namespace qa
