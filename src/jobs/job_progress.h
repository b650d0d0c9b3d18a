// The "job-progress" event: which step of which job runs, and how far it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.h"

namespace qa {

// {"id":…,"step":…,"percent":42.0}, keys in that order; an absent or
// non-finite percent is null.
std::string job_progress_json(std::string_view id, std::string_view step, std::optional<double> percent);

void emit_job_progress(AppHandle& app, std::string_view id, std::string_view step, std::optional<double> percent);

}  // namespace qa
