// Number text that never depends on the process locale.
#pragma once

#include <string>

namespace qa {

// The shortest decimal digits that read back as the same double, laid out
// positionally (never with an exponent): 1e21 -> "1000000000000000000000",
// 0.1 -> "0.1", -0.0 -> "-0", NaN -> "NaN", infinity -> "inf".
std::string shortest_positional(double v);

// As above, with ".0" appended to a whole finite value: 50 -> "50.0".
std::string shortest_positional_point(double v);

}  // namespace qa
