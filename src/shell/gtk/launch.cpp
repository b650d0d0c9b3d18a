/*
 * Runs GIO's asynchronous default-handler launch and carries the C++ callback through its C
 * callback. The std::function is moved to the heap and passed as user data. On completion it is
 * called once, with success or with the GError's message, and then deleted.
 */
#include "shell/gtk/launch.h"

#include <gio/gio.h>

#include "shell/gtk/guard.h"

namespace qa::gtk {

void open_with_default_handler(const std::string& uri, std::function<void(Result<void>)> done) {
    // This heap copy outlives the call; the completion callback below is its only owner and
    // deletes it.
    auto* pending = new std::function<void(Result<void>)>(std::move(done));
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) {
            auto* done = static_cast<std::function<void(Result<void>)>*>(data);
            guarded("opening a URI", [&] {
                GError* error = nullptr;
                if (g_app_info_launch_default_for_uri_finish(result, &error)) {
                    (*done)({});
                } else {
                    // The message is copied before the GError is freed, so the text handed to done
                    // stays valid.
                    std::string message = error->message;
                    g_error_free(error);
                    (*done)(fail(message));
                }
            });
            delete done;
        },
        pending);
}

}  // namespace qa::gtk
