// GLib calls back into C++ through C frames that cannot carry an exception:
// every callback body runs through guarded(), which turns one into a fault.
#pragma once

#include <exception>
#include <string>

#include "shell/fault.h"

namespace qa::gtk {

template <class F>
auto guarded(const char* what, F&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& e) {
        fault(std::string(what) + " threw: " + e.what());
    } catch (...) {
        fault(std::string(what) + " threw");
    }
}

}  // namespace qa::gtk
