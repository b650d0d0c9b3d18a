#pragma once

#include <webkit2/webkit2.h>

namespace qa::gtk {

class GtkApp;

// The asset scheme: asset://localhost/{percent-encoded path} serves that file
// when the path is in the app's asset scope, streamed from disk, with Range
// requests answered 206 so media can seek. Every other request fails to load.
void register_asset_scheme(GtkApp& app, WebKitWebContext* context);

}  // namespace qa::gtk
