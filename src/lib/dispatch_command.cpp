/*
 * Routes a page call by name to its command handler; an unknown name returns false without
 * answering.
 */
#include "lib/dispatch_command.h"

#include <string_view>

#include "analyze/analyze_audio.h"
#include "jobs/read_audio.h"
#include "jobs/run_job.h"
#include "lib/commands.h"

namespace qa {

namespace {

// Runs the handler and reports the call as taken, since the handler answers it or spawns the task
// that does.
bool take(Invoke& call, void (*command)(Invoke&)) {
    command(call);
    return true;
}

}  // namespace

bool dispatch_command(Invoke& call) {
    const std::string_view name = call.command;
    // The length picks the candidates, so a call costs at most two compares.
    switch (name.size()) {
        case 7:
            if (name == "run_job") return take(call, run_job);
            return false;
        case 8:
            if (name == "stop_job") return take(call, stop_job);
            return false;
        case 9:
            if (name == "dev_start") return take(call, dev_start);
            return false;
        case 10:
            if (name == "read_audio") return take(call, read_audio);
            return false;
        // Two names have 11 characters and two have 13, so these cases may compare twice.
        case 11:
            if (name == "check_tools") return take(call, check_tools);
            if (name == "files_exist") return take(call, files_exist);
            return false;
        case 13:
            if (name == "is_audio_file") return take(call, is_audio_file_command);
            if (name == "analyze_audio") return take(call, analyze_audio);
            return false;
        // No command name has any other length.
        default:
            return false;
    }
}

}  // namespace qa
