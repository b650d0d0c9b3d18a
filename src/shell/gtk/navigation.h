#pragma once

#include <webkit2/webkit2.h>

namespace qa::gtk {

// Keeps the view on the app's own pages: any navigation elsewhere and every
// new window are refused; an http(s) link the user followed opens in the
// default browser instead.
void keep_on_app_pages(WebKitWebView* view);

}  // namespace qa::gtk
