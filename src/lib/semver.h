#pragma once

#include <string_view>

#include "shell/context.h"
#include "shell/result.h"

namespace qa {

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" with no leading zeros in the numbers.
Result<SemVer> parse_semver(std::string_view text);

}  // namespace qa
