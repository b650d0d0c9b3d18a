/*
 * Starts the application. The shell builder is given three plug-ins, the command dispatcher and
 * the setup hook. The context is then built on a separate thread with a large stack while the main
 * thread blocks in pthread_join. The built app runs its event loop, and its exit code ends the
 * process. A failed thread creation, an exception while building the context, or a failed build
 * each fault instead.
 */
#include "lib/run_app.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <optional>

#include "lib/app_context.h"
#include "lib/dispatch_command.h"
#include "lib/embedded_assets.h"
#include "lib/register_plugins.h"
#include "shell/builder.h"
#include "shell/fault.h"
#include "shell/os_error.h"
#include "shell/plugins/plugins.h"

namespace qa {

namespace {

constexpr std::size_t STARTUP_STACK = 8 * 1024 * 1024;

// Builds the context on a thread with an 8 MiB stack; the main thread waits.
Context build_context_on_startup_thread() {
    struct Job {
        EmbeddedAssets assets;
        std::optional<Context> context;
    } job{embedded_assets(), std::nullopt};

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, STARTUP_STACK);
    pthread_t thread;
    int err = pthread_create(
        &thread, &attr,
        +[](void* data) -> void* {
            pthread_setname_np(pthread_self(), "app-context");
            auto* j = static_cast<Job*>(data);
            try {
                j->context = build_app_context(j->assets);
            } catch (const std::exception& e) {
                fault(e.what());
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (err != 0) fault("unable to create thread with 8MiB stack: " + os_error_text(err));
    pthread_join(thread, nullptr);
    // After the join the context is set, because the thread's only other path is fault, which
    // aborts.
    return std::move(*job.context);
}

}  // namespace

void run_app() {
    Builder builder;
    builder.plugin(make_opener_plugin()).plugin(make_shell_plugin()).plugin(make_dialog_plugin());
    builder.invoke_handler(dispatch_command);
    builder.setup(register_plugins);

    Context context = build_context_on_startup_thread();

    auto app = builder.build(std::move(context));
    if (!app) fault("error while running the application: " + app.error());
    // std::exit rather than a return keeps run_app's noreturn promise.
    std::exit((*app)->run());
}

}  // namespace qa
