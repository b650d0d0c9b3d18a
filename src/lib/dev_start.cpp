#include "lib/commands.h"

namespace qa {

void dev_start(Invoke& call) {
    // Ignores its payload, raw bytes included: it has no arguments to read.
    call.answer.json_text(R"({"files":[],"action":null,"look":null,"marks":[]})");
}

}  // namespace qa
