/*
 * When allowed, automation lets WebDriver sessions drive this app. Each session started on the
 * context is labelled with the package name and the package version's major, minor and patch
 * numbers. Its requests for a new web view get the app's first window instead. allow_automation
 * must run on the context before any session starts, and the GtkApp it is given must outlive that
 * context.
 */
#include "shell/gtk/automation.h"

#include "shell/gtk/gtk_app.h"

namespace qa::gtk {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self) {
    auto& app = *static_cast<GtkApp*>(self);
    // The session drives the first view rather than opening a window of its own.
    return app.first_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto& app = *static_cast<GtkApp*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app.context().package.package_name.c_str());
    const SemVer& v = app.context().package.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // self is the GtkApp that allow_automation passed in.
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

}  // namespace

void allow_automation(GtkApp& app, WebKitWebContext* context) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &app);
}

}  // namespace qa::gtk
