// Opens URLs with the desktop's default handlers and shows files in the file
// manager.
//   plugin:opener|open_url {url: text} -> null
//     Only URLs of the window's opener scope (mailto:, tel:, http://,
//     https://); any other fails with "Not allowed to open url {url}".
//   plugin:opener|reveal_item_in_dir {paths: [text, ..]} -> null
//     The file manager shows the items selected in their folders, through the
//     freedesktop FileManager1 service; without one, each containing folder
//     is opened with the desktop's default handler.
#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/args.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/guard.h"
#include "shell/gtk/launch.h"
#include "shell/os_error.h"
#include "shell/plugins/plugins.h"
#include "shell/url_scope.h"

namespace qa {

namespace {

using SharedAnswer = std::shared_ptr<Answer>;

// Checks the url argument, then the scope, before anything starts. The answer is then moved into a
// shared_ptr so the launch callback can still answer after this function has returned. The
// callback keeps its own copy of the url for the error text.
void open_url(Invoke& call, const UrlScope& scope) {
    auto url = arg_string(call, "url");
    if (!url) return call.answer.error(url.error());
    if (!scope.allows(*url)) return call.answer.error("Not allowed to open url " + *url);
    // From here on, call.answer has been moved out, and only the callback answers.
    auto answer = std::make_shared<Answer>(std::move(call.answer));
    gtk::open_with_default_handler(*url, [answer, url = *url](Result<void> r) {
        if (r) answer->json_text("null");
        else answer->error("Failed to open url " + url + ": " + r.error());
    });
}

// Opens the folders one after another; the first failure answers.
void open_folders(std::vector<std::string> folders, SharedAnswer answer) {
    // An empty list means every folder has opened, so null is the answer. Folders are taken from
    // the back: for {"/a", "/b"}, "/b" opens first and the recursion then gets {"/a"}.
    if (folders.empty()) return answer->json_text("null");
    const std::string folder = folders.back();
    folders.pop_back();
    // When the folder cannot become a file URI, the answer is an error and the remaining folders
    // are never opened.
    gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (!uri) return answer->error("Cannot open the folder " + folder);
    // The next folder starts only from this callback and only after a success, so folders open one
    // at a time and the first failure ends the chain. The remaining list is moved into the
    // callback.
    gtk::open_with_default_handler(uri, [folders = std::move(folders), answer, folder](Result<void> r) mutable {
        if (!r) return answer->error("Cannot open the folder " + folder + ": " + r.error());
        open_folders(std::move(folders), answer);
    });
    g_free(uri);
}

// Travels through the GIO callbacks as a raw gpointer. Each callback takes ownership with a
// unique_ptr.
struct PendingReveal {
    std::vector<std::string> paths;
    SharedAnswer answer;
};

// std::set drops duplicates and sorts: "/home/u/a.txt" and "/home/u/b.txt" give the one folder
// "/home/u". Because open_folders pops from the back, the last folder in sorted order opens first.
void open_containing_folders(const PendingReveal& p) {
    std::set<std::string> unique;
    for (const std::string& path : p.paths) {
        gchar* dir = g_path_get_dirname(path.c_str());
        unique.insert(dir);
        g_free(dir);
    }
    open_folders({unique.begin(), unique.end()}, p.answer);
}

// Any D-Bus failure, such as no FileManager1 service or the 10 s timeout, falls back to opening
// the containing folders. The PendingReveal is freed when this function returns.
void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingReveal> p(static_cast<PendingReveal*>(data));
    gtk::guarded("the file manager's answer", [&] {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply) {
            g_variant_unref(reply);
            return p->answer->json_text("null");
        }
        g_error_free(error);
        open_containing_folders(*p);
    });
}

// Without a session bus, the reveal falls back to the containing folders at once. A path that
// cannot become a URI is left out of the ShowItems list without an error.
void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingReveal> p(static_cast<PendingReveal*>(data));
    gtk::guarded("the session bus", [&] {
        GDBusConnection* bus = g_bus_get_finish(result, nullptr);
        if (!bus) return open_containing_folders(*p);
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
        for (const std::string& path : p->paths) {
            gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
            if (uri) g_variant_builder_add(&uris, "s", uri);
            g_free(uri);
        }
        constexpr int TIMEOUT_MS = 10'000;
        // ShowItems takes the array of URIs and a startup id, sent empty here. p.release() hands
        // ownership of the PendingReveal to on_shown, so p no longer frees it here.
        g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                               "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, TIMEOUT_MS, nullptr, on_shown, p.release());
        g_object_unref(bus);
    });
}

// Every path is checked before anything is revealed. The first relative or non-stat-able path
// answers with an error, and nothing is opened.
void reveal(Invoke& call) {
    auto paths = arg_string_list(call, "paths");
    if (!paths) return call.answer.error(paths.error());
    if (paths->empty()) return call.answer.error("There is nothing to reveal");
    for (const std::string& path : *paths) {
        struct stat st;
        if (!g_path_is_absolute(path.c_str()))
            return call.answer.error("Cannot reveal " + path + ": not an absolute path");
        if (stat(path.c_str(), &st) != 0)
            return call.answer.error("Cannot reveal " + path + ": " + os_error_text(errno));
    }
    // on_bus takes ownership of pending; no other code frees it.
    auto* pending = new PendingReveal{std::move(*paths), std::make_shared<Answer>(std::move(call.answer))};
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, pending);
}

class OpenerPlugin final : public Plugin {
public:
    std::string_view name() const override { return "opener"; }

    // The scope comes from the "opener" permissions. When it cannot be read, initialization fails
    // and scope_ keeps its default value.
    Result<void> initialize(AppHandle& app, const nlohmann::json&) override {
        auto scope = UrlScope::from_json(gtk::gtk_app(app).context().permissions.scope("opener"));
        if (!scope) return fail(scope.error());
        scope_ = std::move(*scope);
        return {};
    }

    // Returns true once a command has been dispatched, false for any other name.
    bool handle(Invoke& call, std::string_view command) override {
        if (command == "open_url") {
            open_url(call, scope_);
        } else if (command == "reveal_item_in_dir") {
            reveal(call);
        } else {
            return false;
        }
        return true;
    }

private:
    UrlScope scope_;
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace qa
