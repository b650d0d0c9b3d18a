#include "jobs/stop_state.h"
#include "lib/commands.h"
#include "shell/args.h"

namespace qa {

void stop_job(Invoke& call) {
    auto id = arg_string(call, "id");
    if (!id) return call.answer.error(id.error());
    // The request comes first, so the step whose child dies finds it and
    // reports "Stopped".
    stop_requests().request_stop(*id);
    running_children().kill_child(*id);
    call.answer.json_text("null");
}

}  // namespace qa
