#pragma once

#include "shell/call.h"

namespace qa {

// The sound picture's data for one file, as a task: the whole analysis runs on
// one blocking-pool thread and the answer is the Analysis record or a message.
void analyze_audio(Invoke& call);

}  // namespace qa
