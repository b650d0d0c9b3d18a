#pragma once

#include "shell/builder.h"

namespace qa {

// The setup hook: registers the updater, then the process plug-in; the first
// registration that fails ends the hook with its error.
Result<void> register_plugins(App& app);

}  // namespace qa
