// The built front end, compiled into the program by the build.
#pragma once

#include "shell/context.h"

namespace qa {

EmbeddedAssets embedded_assets();

}  // namespace qa
