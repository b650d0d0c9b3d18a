/*
 * Installs WebKit signal handlers that keep a view on pages under the app's origin. Navigations
 * and new-window requests to any other URI are refused. If the user followed an http or https link
 * by a gesture, the link goes to the desktop's default handler instead, and a failure to open it
 * is only reported on stderr.
 */
#include "shell/gtk/navigation.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/guard.h"
#include "shell/gtk/launch.h"

namespace qa::gtk {

namespace {

bool is_app_page(std::string_view uri) { return uri.starts_with(std::string(APP_ORIGIN) + "/"); }

void open_outside_if_followed(WebKitNavigationAction* action) {
    // Only user gestures open outside; a navigation started by script is simply dropped by the
    // caller.
    if (!webkit_navigation_action_is_user_gesture(action)) return;
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view u = uri ? uri : "";
    if (!u.starts_with("http://") && !u.starts_with("https://")) return;
    open_with_default_handler(std::string(u), [url = std::string(u)](Result<void> r) {
        if (!r) std::fprintf(stderr, "could not open %s: %s\n", url.c_str(), r.error().c_str());
    });
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    return guarded("the navigation policy", [&]() -> gboolean {
        // Returning FALSE for response decisions leaves them to WebKit's default handling.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // Only plain navigation actions to app pages pass, so a new-window action is refused even
        // when its target is an app page.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_app_page(uri)) return FALSE;
        open_outside_if_followed(action);
        webkit_policy_decision_ignore(decision);
        // TRUE tells WebKit the decision was handled, here by ignoring it.
        return TRUE;
    });
}

// window.open() asks for a view without a policy decision first.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    guarded("opening a window", [&] { open_outside_if_followed(action); });
    // Returning no view means WebKit creates no window for window.open().
    return nullptr;
}

}  // namespace

void keep_on_app_pages(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace qa::gtk
