#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace qa::gtk {

// The script every page of the app's own origin gets before its own scripts:
// it defines window.__shell__ (invoke and event listeners).
WebKitUserScript* make_page_script(const std::string& bridge_key);

}  // namespace qa::gtk
