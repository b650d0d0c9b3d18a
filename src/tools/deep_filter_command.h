// The command that starts the deep-filter noise suppressor.
#pragma once

#include <string_view>

#include "shell/process/process_facility.h"

namespace qa {

inline constexpr std::string_view DEEP_FILTER_SIDECAR = "deep-filter";

// The sidecar next to the executable, all streams piped, no arguments yet.
// Success says only that the path could be formed; the file is not looked at,
// so a missing program shows when the step tries to start it.
Result<Command> deep_filter_command(const ProcessFacility& facility);

}  // namespace qa
