// Events from any thread reach the pages in the order sent: they queue here and
// one idle callback on the main thread delivers them in order.
#include "shell/gtk/gtk_app.h"

namespace qa::gtk {

void GtkApp::emit(std::string_view event, std::string json_payload) {
    std::lock_guard lock(events_mu_);
    pending_events_.emplace_back(std::string(event), std::move(json_payload));
    if (flush_scheduled_) return;
    flush_scheduled_ = true;
    g_idle_add(
        +[](gpointer self) -> gboolean {
            static_cast<GtkApp*>(self)->flush_events();
            return G_SOURCE_REMOVE;
        },
        this);
}

void GtkApp::flush_events() {
    std::vector<std::pair<std::string, std::string>> batch;
    {
        std::lock_guard lock(events_mu_);
        batch.swap(pending_events_);
        flush_scheduled_ = false;
    }
    for (const auto& [event, payload] : batch) {
        const std::string script = "window.__shell__.__deliver(" + compact_json(nlohmann::json(event)) + "," +
                                   payload + ");";
        for (auto& w : windows_) {
            if (!w->view || !w->listened_events.contains(event)) continue;
            webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
        }
    }
}

}  // namespace qa::gtk
