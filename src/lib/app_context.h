#pragma once

#include "shell/context.h"

namespace qa {

// The context the shell is built from: the compiled-in configuration, the
// package information, the window's permissions, the window icon and the
// embedded front-end files.
// A value that does not parse is a broken expectation and ends the process.
Context build_app_context(EmbeddedAssets embedded_files);

}  // namespace qa
