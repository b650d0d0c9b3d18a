#pragma once

#include <webkit2/webkit2.h>

namespace qa::gtk {

class GtkApp;

// A page's call: POST /__ipc__/{command} on the app's own scheme, the body the
// JSON argument object (or raw bytes), the per-launch key in a header.
void handle_bridge_request(GtkApp& app, WebKitURISchemeRequest* request);

}  // namespace qa::gtk
