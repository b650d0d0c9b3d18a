// The native open-files and choose-folder dialogs.
//   plugin:dialog|open {options?: {title?: text, multiple?: bool, directory?: bool,
//                                  defaultPath?: text,
//                                  filters?: [{name: text, extensions: [text, ..]}]}}
//     -> null when cancelled, else the chosen path, or with multiple a list of
//        paths. directory picks folders instead of files; defaultPath is the
//        folder to start in (or a file to preselect); extensions are written
//        without the dot and match in any case, "*" matches every file.
//     Files picked here join the asset scope, so the page can play them.
#include <memory>
#include <string>
#include <vector>

#include "shell/args.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/guard.h"
#include "shell/plugins/plugins.h"

namespace qa {

namespace {

// One file-type choice in the dialog: its label and its extensions, written without the dot.
struct Filter {
    std::string name;
    std::vector<std::string> extensions;
};

// The defaults are no title (GTK's own is used), a single pick, and files rather than folders.
struct OpenOptions {
    std::string title;
    bool multiple = false, directory = false;
    std::string default_path;
    std::vector<Filter> filters;
};

Result<OpenOptions> read_options(const Invoke& call) {
    OpenOptions out;
    auto given = arg_value(call, "options");
    // When arg_value yields nothing, a bytes payload fails with its error, while a JSON payload
    // falls back to the defaults.
    if (!given) {
        if (std::holds_alternative<Bytes>(call.payload)) return fail(given.error());
        return out;
    }
    const nlohmann::json& o = **given;
    if (o.is_null()) return out;
    auto bad = [&](std::string_view field, const nlohmann::json& v, std::string_view expected) {
        return fail(arg_error(call.command, "options", "`" + std::string(field) + "`: " + invalid_type(v, expected)));
    };
    if (!o.is_object()) return fail(arg_error(call.command, "options", invalid_type(o, "a map")));
    // Unknown keys are ignored, and null for any known key keeps its default.
    for (const auto& [key, v] : o.items()) {
        if (key == "title" || key == "defaultPath") {
            if (v.is_null()) continue;
            if (!v.is_string()) return bad(key, v, "a string");
            (key == "title" ? out.title : out.default_path) = v.get<std::string>();
        } else if (key == "multiple" || key == "directory") {
            if (v.is_null()) continue;
            if (!v.is_boolean()) return bad(key, v, "a boolean");
            (key == "multiple" ? out.multiple : out.directory) = v.get<bool>();
        } else if (key == "filters") {
            if (v.is_null()) continue;
            if (!v.is_array()) return bad(key, v, "a sequence");
            for (const auto& f : v) {
                auto name = f.is_object() ? f.find("name") : f.end();
                auto exts = f.is_object() ? f.find("extensions") : f.end();
                // A filter must be an object with a string name and an array of extensions;
                // otherwise the whole call fails and names that filter.
                if (!f.is_object() || name == f.end() || !name->is_string() || exts == f.end() || !exts->is_array())
                    return bad(key, f, "a filter with a name and a list of extensions");
                Filter filter{name->get<std::string>(), {}};
                for (const auto& e : *exts) {
                    // A non-string extension is reported under the field name "extensions".
                    if (!e.is_string()) return bad("extensions", e, "a string");
                    filter.extensions.push_back(e.get<std::string>());
                }
                out.filters.push_back(std::move(filter));
            }
        }
    }
    return out;
}

// GTK's patterns are case-sensitive: "*.wav" becomes "*.[wW][aA][vV]".
std::string any_case_pattern(const std::string& extension) {
    // A bare "*" stays as it is so it matches every file, not only names that contain a dot.
    if (extension == "*") return "*";
    std::string out = "*.";
    for (char c : extension) {
        const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
        // Only letters differ in case; digits and punctuation pass unchanged, so "mp3" gives
        // "*.[mM][pP]3".
        if (lower != upper) {
            out += '[';
            out += lower;
            out += upper;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// Carries the call's answer across the asynchronous dialog. It is heap-allocated in open_dialog
// and owned by on_response.
struct PendingOpen {
    Answer answer;
    gtk::GtkApp* app;
    OpenOptions options;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // The unique_ptr frees pending on every path, even when guarded catches an exception.
    std::unique_ptr<PendingOpen> pending(static_cast<PendingOpen*>(data));
    gtk::guarded("the open dialog's answer", [&] {
        std::vector<std::string> picked;
        // Cancelling or closing the dialog leaves picked empty, which is answered with null.
        if (response == GTK_RESPONSE_ACCEPT) {
            GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
            for (GSList* n = names; n; n = n->next) picked.emplace_back(static_cast<char*>(n->data));
            g_slist_free_full(names, g_free);
        }
        // Only picked files join the asset scope; folders are never added.
        if (!pending->options.directory)
            for (const std::string& p : picked) pending->app->allow_asset(p);
        if (picked.empty()) return pending->answer.json_text("null");
        // Without multiple, only the first path is answered, as a string rather than a list.
        if (!pending->options.multiple) return pending->answer.json(ordered_json(picked.front()));
        ordered_json list = ordered_json::array();
        for (const std::string& p : picked) list.push_back(p);
        pending->answer.json(list);
    });
    // This drops the reference taken by gtk_file_chooser_native_new in open_dialog once the
    // response has been handled.
    g_object_unref(dialog);
}

void open_dialog(Invoke& call) {
    auto options = read_options(call);
    // Option errors are answered here, before call.answer is moved away below.
    if (!options) return call.answer.error(options.error());
    gtk::GtkApp& app = gtk::gtk_app(*call.app);
    const OpenOptions& o = *options;

    // main_window() becomes the transient parent; it is null when there is no window yet.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        o.title.empty() ? nullptr : o.title.c_str(), app.main_window(),
        o.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, o.multiple);
    for (const Filter& f : o.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& e : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(e).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    // A directory sets the starting folder, an existing file is preselected, and a path that does
    // not exist is ignored.
    if (!o.default_path.empty()) {
        if (g_file_test(o.default_path.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(chooser, o.default_path.c_str());
        else if (g_file_test(o.default_path.c_str(), G_FILE_TEST_EXISTS))
            gtk_file_chooser_set_filename(chooser, o.default_path.c_str());
    }
    // From here the answer lives in pending, so call must not be answered again; only on_response
    // answers.
    auto* pending = new PendingOpen{std::move(call.answer), &app, std::move(*options)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    // This returns at once; the reply comes later through on_response.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

class DialogPlugin final : public Plugin {
public:
    std::string_view name() const override { return "dialog"; }
    Result<void> initialize(AppHandle&, const nlohmann::json&) override { return {}; }
    bool handle(Invoke& call, std::string_view command) override {
        // Commands other than "open" return false and are left to the shell, which refuses them.
        if (command != "open") return false;
        open_dialog(call);
        return true;
    }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace qa
