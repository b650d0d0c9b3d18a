// The commands the page can call, one file each; dispatch_command picks one.
#pragma once

#include "shell/call.h"

namespace qa {

// Answered within the call, on the thread that delivers it.
void stop_job(Invoke& call);
void dev_start(Invoke& call);
void check_tools(Invoke& call);
void files_exist(Invoke& call);
void is_audio_file_command(Invoke& call);

}  // namespace qa
