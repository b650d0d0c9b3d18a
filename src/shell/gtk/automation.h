#pragma once

#include <webkit2/webkit2.h>

namespace qa::gtk {

class GtkApp;

// Lets a WebDriver session drive the app's own window (started with
// --automation): the session gets the main web view instead of a new one.
void allow_automation(GtkApp& app, WebKitWebContext* context);

}  // namespace qa::gtk
