// The commands of the shell's own parts that the page uses:
//   plugin:app|version     {}  -> the package version, "1.1.0"
//   plugin:app|name        {}  -> the product name
//   plugin:app|identifier  {}  -> the application identifier
//   plugin:window|set_theme {value: "light" | "dark" | null} -> null
//     The window's native theme through GTK's settings; null (or no value)
//     drops the app's choice so the window follows the desktop again.
#include "shell/args.h"
#include "shell/gtk/gtk_app.h"

namespace qa::gtk {

bool GtkApp::handle_app_plugin(Invoke& call, std::string_view command) {
    std::string answer;
    if (command == "version") {
        answer = context_.package.version.text();
    } else if (command == "name") {
        answer = context_.package.name;
    } else if (command == "identifier") {
        answer = context_.identifier;
    } else {
        return false;
    }
    call.answer.json(ordered_json(answer));
    return true;
}

namespace {

// null follows the desktop's preference again; "light" and "dark" set it.
void set_theme(Invoke& call) {
    auto value = arg_value(call, "value");
    if (!value && std::holds_alternative<Bytes>(call.payload)) return call.answer.error(value.error());

    constexpr const char* PREFER_DARK = "gtk-application-prefer-dark-theme";
    GtkSettings* settings = gtk_settings_get_default();
    if (!value || (*value)->is_null()) {
        gtk_settings_reset_property(settings, PREFER_DARK);
    } else if (**value == "light" || **value == "dark") {
        g_object_set(settings, PREFER_DARK, **value == "dark" ? TRUE : FALSE, nullptr);
    } else {
        const std::string detail =
            (*value)->is_string()
                ? "unknown variant `" + (*value)->get<std::string>() + "`, expected `light` or `dark`"
                : invalid_type(**value, "a theme");
        return call.answer.error(arg_error(call.command, "value", detail));
    }
    call.answer.json_text("null");
}

}  // namespace

bool GtkApp::handle_window_plugin(Invoke& call, std::string_view command) {
    if (command != "set_theme") return false;
    set_theme(call);
    return true;
}

}  // namespace qa::gtk
