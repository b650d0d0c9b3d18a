/*
 * Answers whether the "path" argument names an audio file, as JSON true or false, or replies with
 * the argument's error.
 */
#include "lib/commands.h"
#include "shell/args.h"
#include "tools/audio_file.h"

namespace qa {

void is_audio_file_command(Invoke& call) {
    auto path = arg_string(call, "path");
    if (!path) return call.answer.error(path.error());
    call.answer.json_text(is_audio_file(*path) ? "true" : "false");
}

}  // namespace qa
