/*
 * Exposes the analysis as an asynchronous call: the task reads the path, runs analyse_file on a
 * blocking thread, and answers with the JSON record or an error message.
 */
#include "analyze/analyze_audio.h"

#include <exception>

#include "analyze/analyse_file.h"
#include "lib/runtime.h"
#include "shell/args.h"

namespace qa {

namespace {

asio::awaitable<void> analyze_audio_task(Invoke call) {
    auto path = arg_string(call, "path");
    if (!path) co_return call.answer.error(path.error());
    // Stays empty only if analyse_file throws, which keeps a crash apart from an ordinary failure.
    std::optional<Result<Analysis>> analysis;
    std::string crash;
    try {
        analysis = co_await on_blocking([&path] { return analyse_file(*path); });
    } catch (const std::exception& e) {
        crash = e.what();
    }
    if (!analysis) co_return call.answer.error("Analysis crashed: " + crash);
    if (!*analysis) co_return call.answer.error(analysis->error());
    call.answer.json_text(analysis_json(**analysis));
}

}  // namespace

// The call is moved into the task so that it outlives this function.
void analyze_audio(Invoke& call) { spawn_task(analyze_audio_task(std::move(call))); }

}  // namespace qa
