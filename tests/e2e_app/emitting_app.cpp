// The app as shipped, plus what only the end-to-end tests need: a command that
// emits events from several threads at once, one that adds a path to the asset
// scope from a job thread as a run's output would, one that plays the desktop's
// file manager on the session bus, and a setup hook that fails when
// QA_TEST_FAIL_SETUP is set.
#include <gio/gio.h>
#include <pthread.h>

#include <cstdlib>
#include <fstream>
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

// {"path": P}: P joins the asset scope from another thread, as run_job's
// outputs do; answers once it has.
void allow_asset_from_thread(Invoke& call) {
    auto path = arg_string(call, "path");
    if (!path) return call.answer.error(path.error());
    std::thread([app = call.app, path = std::move(*path), answer = std::move(call.answer)]() mutable {
        app->allow_asset(std::move(path));
        answer.json_text("null");
    }).detach();
}

// {"log": P} owns org.freedesktop.FileManager1 on the session bus and appends
// the URIs of every ShowItems call to P, one a line; {"log": null} gives the
// name up again. Answers once the bus has settled the name.
class FakeFileManager {
public:
    void handle(Invoke& call) {
        const auto& args = std::get<nlohmann::json>(call.payload);
        if (owner_) g_bus_unown_name(owner_);
        owner_ = 0;
        if (!args.value("log", nlohmann::json()).is_string()) return call.answer.json_text("null");
        log_ = args["log"].get<std::string>();
        pending_ = std::move(call.answer);
        owner_ = g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                                on_bus, on_name, on_lost, this, nullptr);
    }

private:
    static void on_bus(GDBusConnection* bus, const gchar*, gpointer self) {
        static const char* xml =
            "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
            "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/>"
            "</method></interface></node>";
        static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
        g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, self,
                                          nullptr, nullptr);
    }
    static void on_name(GDBusConnection*, const gchar*, gpointer self) {
        static_cast<FakeFileManager*>(self)->pending_.json_text("null");
    }
    static void on_lost(GDBusConnection*, const gchar*, gpointer self) {
        static_cast<FakeFileManager*>(self)->pending_.error("the file manager's name is taken");
    }
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                        GDBusMethodInvocation* invocation, gpointer self) {
        std::ofstream log(static_cast<FakeFileManager*>(self)->log_, std::ios::app);
        GVariantIter* uris;
        const gchar* uri;
        g_variant_get(params, "(ass)", &uris, nullptr);
        while (g_variant_iter_next(uris, "&s", &uri)) log << uri << "\n";
        g_variant_iter_free(uris);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    guint owner_ = 0;
    std::string log_;
    Answer pending_;
};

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
        if (call.command == "test_allow_asset") {
            allow_asset_from_thread(call);
            return true;
        }
        if (call.command == "test_file_manager") {
            static FakeFileManager manager;
            manager.handle(call);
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
