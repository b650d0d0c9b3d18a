/*
 * GtkApp joins the shell to GTK and WebKit. The constructor draws the per-launch bridge key,
 * detects --automation, creates a web context whose data and cache folders are named by the
 * identifier, and registers the app and asset schemes. run queues the creation of each configured
 * window and then the setup hook on a high-priority idle, then enters gtk_main. create_window
 * gives each view the page script with the key, the navigation limits and file-drop handling.
 * Plug-in state is kept per type under a mutex, and destroying any window clears every window's
 * pointers and ends the loop.
 */
#include "shell/gtk/gtk_app.h"

#include <sys/random.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "shell/gtk/app_scheme.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/drop.h"
#include "shell/gtk/navigation.h"
#include "shell/gtk/page_script.h"
#include "shell/fault.h"

namespace qa::gtk {

namespace {

// Fills 16 bytes from getrandom, retrying until all are set, and returns them as 32 lowercase hex
// characters.
std::string random_key() {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    std::string hex;
    for (unsigned char b : bytes) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
    }
    return hex;
}

bool started_with_automation() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // cmdline holds NUL-separated arguments, and starting at the first NUL skips argv[0]; for
    // "app\0--automation\0", start is 3, end is 16 and substr(4, 12) is "--automation".
    for (std::size_t start = all.find('\0'); start != std::string::npos && start + 1 < all.size();) {
        std::size_t end = all.find('\0', start + 1);
        if (all.substr(start + 1, end - start - 1) == "--automation") return true;
        start = end;
    }
    return false;
}

std::string data_folder(const std::string& identifier) {
    const char* xdg = g_getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is used only when set and non-empty; otherwise the base is ~/.local/share,
    // giving e.g. "$HOME/.local/share/{identifier}".
    std::string base = xdg && *xdg ? xdg : std::string(g_get_home_dir()) + "/.local/share";
    return base + "/" + identifier;
}

std::string cache_folder(const std::string& identifier) {
    return std::string(g_get_user_cache_dir()) + "/" + identifier;
}

}  // namespace

GtkApp::GtkApp(Context context, std::vector<std::unique_ptr<Plugin>> plugins, CommandHandler handler,
               SetupHook setup)
    : context_(std::move(context)),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      setup_(std::move(setup)),
      bridge_key_(random_key()),
      automation_(started_with_automation()) {
    // The view's data (local storage with the page's settings) belongs to the
    // identifier, so it persists across runs and builds that share it.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_folder(context_.identifier).c_str(), "base-cache-directory",
        cache_folder(context_.identifier).c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    // The schemes are registered before any view exists; create_window creates its views on this
    // context.
    register_app_scheme(*this, web_context_);
    register_asset_scheme(*this, web_context_);
    if (automation_) allow_automation(*this, web_context_);
}

GtkApp::~GtkApp() {
    // The destroy handler clears every window's pointers, so only windows still open are destroyed
    // here.
    for (auto& w : windows_)
        if (w->window) gtk_widget_destroy(w->window);
    if (web_context_) g_object_unref(web_context_);
}

Result<void> GtkApp::initialize(Plugin& plugin) {
    auto it = context_.plugin_settings.find(std::string(plugin.name()));
    // Plug-ins with no settings get a null JSON value, which is static so the reference stays
    // valid.
    static const nlohmann::json none;
    return plugin.initialize(*this, it == context_.plugin_settings.end() ? none : it->second);
}

Result<void> GtkApp::initialize_plugins() {
    for (auto& p : plugins_)
        if (auto r = initialize(*p); !r) return fail("plugin " + std::string(p->name()) + ": " + r.error());
    return {};
}

Result<void> GtkApp::register_plugin(std::unique_ptr<Plugin> plugin) {
    // A duplicate name is refused before initialize runs, and a plug-in is stored only after it
    // initializes.
    for (auto& p : plugins_)
        if (p->name() == plugin->name())
            return fail("plugin " + std::string(plugin->name()) + " is already registered");
    if (auto r = initialize(*plugin); !r)
        return fail("plugin " + std::string(plugin->name()) + " failed to initialize: " + r.error());
    plugins_.push_back(std::move(plugin));
    return {};
}

Result<void> GtkApp::create_window(const WindowConfig& config) {
    auto w = std::make_unique<Window>();
    w->config = config;

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The key in this script is what calling_window compares with the X-Shell-Key header.
    webkit_user_content_manager_add_script(content, make_page_script(bridge_key_));
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                           "user-content-manager", content, "is-controlled-by-automation",
                                           automation_ ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    if (!w->view) return fail("the web view of window " + config.label + " could not be created");
    keep_on_app_pages(w->view);
    deliver_file_drops(*this, w->view);

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w->window), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w->window), config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    // Only the minimum size is set from the hints.
    gtk_window_set_geometry_hints(GTK_WINDOW(w->window), nullptr, &hints, GDK_HINT_MIN_SIZE);

    const Icon& icon = context_.icon;
    // The row stride is width × 4, one RGBA byte each, so a 32-pixel-wide icon has 128 bytes per
    // row; the pixels are read from context_.icon in place.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                 icon.height, icon.width * 4, nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(w->window), pixbuf);
    g_object_unref(pixbuf);

    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
    // Destroying any window clears the window and view of every window and quits the loop, so
    // closing one window ends the app.
    g_signal_connect(w->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* app = static_cast<GtkApp*>(self);
                         for (auto& win : app->windows_) {
                             win->window = nullptr;
                             win->view = nullptr;
                         }
                         gtk_main_quit();
                     }),
                     this);

    // A new document starts with no listeners of its own.
    g_signal_connect(w->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer win) {
                         // Listeners are cleared at commit, so each new document must listen
                         // again.
                         if (e == WEBKIT_LOAD_COMMITTED) static_cast<Window*>(win)->listened_events.clear();
                     }),
                     w.get());

    std::string url = std::string(APP_ORIGIN) + "/" + config.url;
    webkit_web_view_load_uri(w->view, url.c_str());
    gtk_widget_show_all(w->window);
    // Window objects stay at the same address while in windows_, which the load-changed handler's
    // pointer needs.
    windows_.push_back(std::move(w));
    return {};
}

// Returns nullptr for a view that belongs to no window of this app.
Window* GtkApp::window_of(WebKitWebView* view) {
    for (auto& w : windows_)
        if (w->view == view) return w.get();
    return nullptr;
}

int GtkApp::run() {
    // The windows and the setup hook wait until the loop is running.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        +[](gpointer data) -> gboolean {
            auto* app = static_cast<GtkApp*>(data);
            for (const WindowConfig& w : app->context_.windows)
                if (auto r = app->create_window(w); !r) fault("Failed to setup app: " + r.error());
            if (app->setup_)
                if (auto r = app->setup_(*app); !r)
                    fault("Failed to setup app: error encountered during setup hook: " + r.error());
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    gtk_main();
    // Always returns 0 once the loop has quit.
    return 0;
}

GtkApp& gtk_app(AppHandle& app) {
    auto* gtk = dynamic_cast<GtkApp*>(&app);
    // Plug-ins call this to reach the GTK app; any other AppHandle goes to fault.
    if (!gtk) fault("a shell plug-in runs outside the GTK shell");
    return *gtk;
}

std::shared_ptr<void> GtkApp::find_state(std::type_index type) {
    std::lock_guard lock(state_mu_);
    auto it = state_.find(type);
    // Returns null when no value was stored for the type; put_state replaces any earlier value.
    return it == state_.end() ? nullptr : it->second;
}

void GtkApp::put_state(std::type_index type, std::shared_ptr<void> value) {
    std::lock_guard lock(state_mu_);
    state_[type] = std::move(value);
}

}  // namespace qa::gtk
