// Routing a page's call: "plugin:{name}|{command}" to a plug-in once the
// window's grants allow it, every other name to the app's command handler. A
// plug-in the shell does not have is not found rather than refused.
#include "shell/args.h"
#include "shell/gtk/gtk_app.h"

namespace qa::gtk {

namespace {

// The shell's own parts that the grants name; app, event and window answer here.
constexpr std::string_view CORE_PLUGINS[] = {"app", "event", "window", "webview"};

}  // namespace

bool GtkApp::is_known_plugin(std::string_view name) const {
    for (std::string_view core : CORE_PLUGINS)
        if (core == name) return true;
    for (const auto& p : plugins_)
        if (p->name() == name) return true;
    return false;
}

void GtkApp::handle_call(Invoke& call, Window& from, bool from_app_page) {
    const std::string name = call.command;
    bool taken = false;
    if (std::string_view(name).starts_with("plugin:")) {
        std::string_view rest = std::string_view(name).substr(7);
        if (auto bar = rest.find('|'); bar != rest.npos && is_known_plugin(rest.substr(0, bar))) {
            // The plug-in sees only what the grants let through.
            if (!context_.permissions.allows(name, from.config.label, from_app_page))
                return call.answer.error("Command " + name + " not allowed by ACL");
            std::string_view plugin = rest.substr(0, bar), command = rest.substr(bar + 1);
            if (plugin == "event") {
                taken = handle_event_plugin(call, command, from);
            } else if (plugin == "app") {
                taken = handle_app_plugin(call, command);
            } else if (plugin == "window") {
                taken = handle_window_plugin(call, command);
            } else {
                for (auto& p : plugins_)
                    if (p->name() == plugin) taken = p->handle(call, command);
            }
        }
    } else if (handler_) {
        taken = handler_(call);
    }
    if (!taken) call.answer.error("Command " + name + " not found");
}

namespace {

// Records or forgets one listener of the calling page; the answer is its id.
void answer_listener_call(Invoke& call, bool listen, Window& from) {
    auto event = arg_string(call, "event");
    if (!event) return call.answer.error(event.error());
    auto id = arg_value(call, listen ? "handler" : "eventId");
    if (!id) return call.answer.error(id.error());

    if (listen) {
        from.listened_events.insert(*event);
    } else if (auto it = from.listened_events.find(*event); it != from.listened_events.end()) {
        from.listened_events.erase(it);
    }
    call.answer.json_text(compact_json(**id));
}

}  // namespace

bool GtkApp::handle_event_plugin(Invoke& call, std::string_view command, Window& from) {
    if (command != "listen" && command != "unlisten") return false;
    answer_listener_call(call, command == "listen", from);
    return true;
}

}  // namespace qa::gtk
