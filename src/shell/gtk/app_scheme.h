#pragma once

#include <webkit2/webkit2.h>

namespace qa::gtk {

class GtkApp;

// The app's own scheme: the embedded front-end files, and the command bridge
// below "/__ipc__/".
void register_app_scheme(GtkApp& app, WebKitWebContext* context);

}  // namespace qa::gtk
