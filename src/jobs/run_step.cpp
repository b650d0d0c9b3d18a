#include "jobs/run_step.h"

#include <system_error>

#include "jobs/job_progress.h"
#include "jobs/step_output.h"
#include "jobs/stop_state.h"
#include "lib/runtime.h"

namespace qa {

asio::awaitable<Result<void>> run_step(AppHandle& app, ToolStep step) {
    const std::string& id = step.job_id;
    if (stop_requests().is_stopped(id)) co_return fail("Stopped");
    emit_job_progress(app, id, step.label, step.expected_seconds ? std::optional(0.0) : std::nullopt);

    auto spawned = spawn_child(step.command);
    if (!spawned) co_return fail(step.tool + " failed to start: " + spawned.error());
    running_children().register_child(id, std::move(spawned->handle));
    // A stop that came after the first test but before the child was
    // registered found nothing to kill; honour it now rather than after the
    // whole step.
    if (stop_requests().is_stopped(id)) running_children().kill_child(id);

    StepOutput output(step.expected_seconds);
    std::optional<int> exit_code;
    ChildEvents& events = spawned->events;
    co_await on_blocking([&] {
        while (auto event = events.next()) {
            if (auto* line = std::get_if<StdoutLine>(&*event)) {
                if (auto percent = output.stdout_line(line->bytes)) emit_job_progress(app, id, step.label, percent);
            } else if (auto* err = std::get_if<StderrLine>(&*event)) {
                output.stderr_line(err->bytes);
            } else if (auto* text = std::get_if<ErrorText>(&*event)) {
                output.error_text(std::move(text->text));
            } else if (auto* end = std::get_if<Terminated>(&*event)) {
                exit_code = end->code;
            }
        }
    });
    running_children().unregister_child(id);

    if (stop_requests().is_stopped(id)) {
        if (step.partial_output) {
            // A closure that owns a path would be destroyed twice by GCC 12 (see execute_job.cpp).
            co_await on_blocking([&step] {
                std::error_code ignored;
                std::filesystem::remove(*step.partial_output, ignored);
            });
        }
        co_return fail("Stopped");
    }
    if (exit_code == 0) co_return Result<void>{};
    co_return fail(step.tool + " failed: " + output.failure_text());
}

}  // namespace qa
