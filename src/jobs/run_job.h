#pragma once

#include "shell/call.h"

namespace qa {

// Runs one tool over one file as a task and answers the written output paths,
// or the job's message.
void run_job(Invoke& call);

}  // namespace qa
