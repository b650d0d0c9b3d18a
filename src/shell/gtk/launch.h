// Handing a URI to the desktop's default handler for its scheme or file type.
#pragma once

#include <functional>
#include <string>

#include "shell/result.h"

namespace qa::gtk {

// Asynchronous; done runs on the main thread with the launcher's error text.
void open_with_default_handler(const std::string& uri, std::function<void(Result<void>)> done);

}  // namespace qa::gtk
