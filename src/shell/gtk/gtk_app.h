// The shell on GTK 3 + WebKitGTK: one web view per configured window, the app's
// own scheme serving the embedded files, the command bridge and events.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shell/asset_scope.h"
#include "shell/builder.h"

namespace qa::gtk {

// The origin of the app's own pages.
inline constexpr const char* APP_SCHEME = "quellotone";
inline constexpr const char* APP_ORIGIN = "quellotone://localhost";

struct Window {
    WindowConfig config;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::multiset<std::string> listened_events;  // one entry per listener
};

class GtkApp final : public App {
public:
    GtkApp(Context context, std::vector<std::unique_ptr<Plugin>> plugins, CommandHandler handler,
           SetupHook setup);
    ~GtkApp() override;

    Result<void> initialize_plugins();
    Result<void> register_plugin(std::unique_ptr<Plugin> plugin) override;
    int run() override;
    void emit(std::string_view event, std::string json_payload) override;
    void allow_asset(std::string path) override { asset_scope_.allow(std::move(path)); }

    // The bridge's entry: a call from one of our windows. from_app_page tells
    // whether the calling page is one of the app's own.
    void handle_call(Invoke& call, Window& from, bool from_app_page);
    Window* window_of(WebKitWebView* view);
    WebKitWebView* first_view() const { return windows_.empty() ? nullptr : windows_.front()->view; }
    // The parent for dialogs: the app has one window.
    GtkWindow* main_window() const {
        return windows_.empty() || !windows_.front()->window ? nullptr : GTK_WINDOW(windows_.front()->window);
    }
    const Context& context() const { return context_; }
    const std::string& bridge_key() const { return bridge_key_; }
    const AssetScope& asset_scope() const { return asset_scope_; }

protected:
    std::shared_ptr<void> find_state(std::type_index type) override;
    void put_state(std::type_index type, std::shared_ptr<void> value) override;

private:
    Result<void> create_window(const WindowConfig& config);
    Result<void> initialize(Plugin& plugin);
    bool is_known_plugin(std::string_view name) const;
    bool handle_event_plugin(Invoke& call, std::string_view command, Window& from);
    bool handle_app_plugin(Invoke& call, std::string_view command);
    bool handle_window_plugin(Invoke& call, std::string_view command);
    void flush_events();

    Context context_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    CommandHandler handler_;
    SetupHook setup_;
    std::string bridge_key_;
    bool automation_ = false;

    AssetScope asset_scope_;

    WebKitWebContext* web_context_ = nullptr;
    std::vector<std::unique_ptr<Window>> windows_;

    std::mutex state_mu_;
    std::map<std::type_index, std::shared_ptr<void>> state_;

    std::mutex events_mu_;
    std::vector<std::pair<std::string, std::string>> pending_events_;
    bool flush_scheduled_ = false;
    int next_listener_ = 1;
};

// The shell's own plug-ins reach the GTK side of the app they are part of.
GtkApp& gtk_app(AppHandle& app);

}  // namespace qa::gtk
