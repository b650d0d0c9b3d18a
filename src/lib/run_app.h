#pragma once

namespace qa {

// The process entry: builds the shell with its plug-ins, the command handler and
// the setup hook, runs the event loop and ends the process with its exit code.
[[noreturn]] void run_app();

}  // namespace qa
