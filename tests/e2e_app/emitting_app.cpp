// The app as shipped, plus two things only the end-to-end tests need: a command
// that emits events from several threads at once, and a setup hook that fails
// when QA_TEST_FAIL_SETUP is set.
#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/app_context.h"
#include "lib/dispatch_command.h"
#include "lib/embedded_assets.h"
#include "lib/register_plugins.h"
#include "shell/args.h"
#include "shell/builder.h"
#include "shell/fault.h"
#include "shell/plugins/plugins.h"

namespace {

using namespace qa;

class RefusingPlugin final : public Plugin {
public:
    std::string_view name() const override { return "refusing"; }
    Result<void> initialize(AppHandle&, const nlohmann::json&) override { return fail("refused on purpose"); }
    bool handle(Invoke&, std::string_view) override { return false; }
};

// {"threads": T, "each": N}: T threads emit N "test-event"s each. A shared
// counter taken under the same lock as emit() fixes the order they were sent.
void emit_from_threads(Invoke& call) {
    const auto& args = std::get<nlohmann::json>(call.payload);
    int threads = args.value("threads", 4), each = args.value("each", 50);
    AppHandle* app = call.app;
    std::thread([app, threads, each, answer = std::move(call.answer)]() mutable {
        std::mutex mu;
        int seq = 0;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < each; ++i) {
                    std::lock_guard lock(mu);
                    app->emit("test-event", "{\"seq\":" + std::to_string(seq++) + ",\"thread\":" + std::to_string(t) + "}");
                }
            });
        }
        for (auto& w : workers) w.join();
        answer.json_text(std::to_string(seq));
    }).detach();
}

}  // namespace

int main() {
    pthread_setname_np(pthread_self(), "main");
    Builder builder;
    builder.plugin(make_opener_plugin()).plugin(make_shell_plugin()).plugin(make_dialog_plugin());
    builder.invoke_handler([](Invoke& call) {
        if (call.command == "test_emit") {
            emit_from_threads(call);
            return true;
        }
        return dispatch_command(call);
    });
    builder.setup([](App& app) -> Result<void> {
        if (std::getenv("QA_TEST_FAIL_SETUP")) {
            if (auto r = app.register_plugin(std::make_unique<RefusingPlugin>()); !r) return r;
        }
        return register_plugins(app);
    });
    auto app = builder.build(build_app_context(embedded_assets()));
    if (!app) fault("error while running the application: " + app.error());
    return (*app)->run();
}
