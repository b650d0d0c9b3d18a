#include "lib/dispatch_command.h"

#include <string_view>

#include "lib/commands.h"

namespace qa {

bool dispatch_command(Invoke& call) {
    const std::string_view name = call.command;
    // The length picks the candidates, so most names cost at most two compares.
    switch (name.size()) {
        case 9:
            if (name == "dev_start") return dev_start(call), true;
            return false;
        case 11:
            if (name == "files_exist") return files_exist(call), true;
            return false;
        default:
            return false;
    }
}

}  // namespace qa
