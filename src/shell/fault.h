// A broken expectation ends the process at once: the thread's name, the place in
// the source and the message go to standard error, and nothing is unwound.
#pragma once

#include <source_location>
#include <string_view>

namespace qa {

[[noreturn]] void fault(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace qa
