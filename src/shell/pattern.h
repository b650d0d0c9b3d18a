// Matching against the simple patterns of the permission table: "*" stands for
// any run of characters (also none), everything else for itself.
#pragma once

#include <string_view>

namespace qa {

bool matches_pattern(std::string_view pattern, std::string_view text);

}  // namespace qa
