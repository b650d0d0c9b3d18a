#include "jobs/run_job.h"

#include "jobs/execute_job.h"
#include "jobs/stop_state.h"
#include "lib/runtime.h"
#include "shell/args.h"

namespace qa {

namespace {

// The arguments in their order; the first that fails is the answer.
Result<JobRequest> read_job_request(const Invoke& call) {
    auto id = arg_string(call, "id");
    if (!id) return fail(id.error());
    auto input = arg_string(call, "input");
    if (!input) return fail(input.error());
    auto output_dir = arg_string(call, "outputDir");
    if (!output_dir) return fail(output_dir.error());
    std::string pattern;
    if (const auto& payload = std::get<nlohmann::json>(call.payload); payload.contains("namePattern")) {
        const nlohmann::json& v = payload["namePattern"];
        if (v.is_string()) pattern = v.get<std::string>();
        else if (!v.is_null()) return fail(arg_error(call.command, "namePattern", invalid_type(v, "a string")));
    }
    auto action = read_action_arg(call, "action");
    if (!action) return fail(action.error());
    return JobRequest{std::move(*id), std::move(*input), std::move(*output_dir), std::move(pattern),
                      std::move(*action)};
}

asio::awaitable<void> run_job_task(Invoke call, JobRequest job) {
    const std::string id = job.id;
    // Named, not a temporary of the co_await (see execute_job.cpp).
    JobEnvironment env = default_job_environment();
    auto outputs = co_await execute_job(*call.app, std::move(job), std::move(env));
    stop_requests().clear_stop(id);
    if (!outputs) co_return call.answer.error(outputs.error());
    // The page plays the results through the asset scheme.
    for (const std::string& path : *outputs) call.app->allow_asset(path);
    call.answer.json(ordered_json(*outputs));
}

}  // namespace

void run_job(Invoke& call) {
    // The arguments are read and a stale stop request cleared while the call is
    // taken, not later on a worker: a stop_job sent right after this call
    // must not be erased by the job's own start.
    auto job = read_job_request(call);
    if (!job) return call.answer.error(job.error());
    stop_requests().clear_stop(job->id);
    spawn_task(run_job_task(std::move(call), std::move(*job)));
}

}  // namespace qa
