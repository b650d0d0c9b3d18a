/*
 * Answers which external tools are usable. deep_filter is whether its command could be built from
 * the plug-in's process facility, and ffmpeg is what find_ffmpeg found, or null.
 */
#include "lib/commands.h"
#include "shell/app_handle.h"
#include "shell/fault.h"
#include "shell/process/process_facility.h"
#include "tools/deep_filter_command.h"
#include "tools/find_ffmpeg.h"

namespace qa {

void check_tools(Invoke& call) {
    // Start-up manages the shell plug-in's state before the first call.
    auto facility = call.app ? call.app->state<ProcessFacility>() : nullptr;
    // A missing app handle also ends the process.
    if (!facility) fault("check_tools: the shell plug-in's process facility is not managed");

    ordered_json status;
    status["deep_filter"] = deep_filter_command(*facility).ok();
    const auto ffmpeg = find_ffmpeg();
    status["ffmpeg"] = ffmpeg ? ordered_json(*ffmpeg) : ordered_json(nullptr);
    call.answer.json(status);
}

}  // namespace qa
