#include <sys/stat.h>

#include "lib/commands.h"
#include "shell/args.h"

namespace qa {

void files_exist(Invoke& call) {
    auto paths = arg_string_list(call, "paths");
    if (!paths) return call.answer.error(paths.error());

    nlohmann::json answer = nlohmann::json::array();
    for (const std::string& path : *paths) {
        // Links are followed; a folder, or anything that cannot be read, is false.
        struct stat st;
        if (path.find('\0') != std::string::npos) {
            answer.push_back(false);
            continue;
        }
        answer.push_back(::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode));
    }
    call.answer.json_text(compact_json(answer));
}

}  // namespace qa
