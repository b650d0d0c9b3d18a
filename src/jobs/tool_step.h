// One run of ffmpeg or deep-filter within a job.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "shell/process/child.h"

namespace qa {

struct ToolStep {
    Command command;
    std::string job_id;
    std::string tool;   // "ffmpeg" or "deep-filter": the first word of its failures
    std::string label;  // shown to the user, e.g. "Converting"
    std::optional<double> expected_seconds;  // > 0 when present; percentages need it
    std::optional<std::filesystem::path> partial_output;  // deleted when the step is stopped
};

}  // namespace qa
