#pragma once

#include <webkit2/webkit2.h>

namespace qa::gtk {

class GtkApp;

// Files dragged onto the view become page events instead of WebKit's default
// (which would navigate to the dropped file). Events, on window.__shell__.listen:
//   "drag-enter" {paths: [..], position: {x, y}}  files arrive over the view
//   "drag-over"  {position: {x, y}}               they move over it
//   "drag-drop"  {paths: [..], position: {x, y}}  they are dropped
//   "drag-leave" null                             they leave without a drop
// position is in the view's CSS pixels from its top-left corner. Only drags
// that carry local files produce events; dropped paths join the asset scope.
void deliver_file_drops(GtkApp& app, WebKitWebView* view);

}  // namespace qa::gtk
