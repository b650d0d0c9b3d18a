#pragma once

#include <asio/awaitable.hpp>

#include "jobs/tool_step.h"
#include "shell/app_handle.h"
#include "shell/result.h"

namespace qa {

// Runs one step: honours a stop request, announces the step, starts the child
// where stop_job can kill it, reports its percentage, and answers success,
// "Stopped" or "{tool} failed: {last lines}".
asio::awaitable<Result<void>> run_step(AppHandle& app, ToolStep step);

}  // namespace qa
