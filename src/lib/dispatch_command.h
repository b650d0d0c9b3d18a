#pragma once

#include "shell/call.h"

namespace qa {

// True when the call was taken (answered, or handed to a task that answers
// it); false when its name is not a command of the app, and then the bridge
// refuses it.
bool dispatch_command(Invoke& call);

}  // namespace qa
