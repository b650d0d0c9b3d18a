/*
 * Builds the GTK shell: it opens the display, moves the context, plug-ins, handler and setup hook
 * into a GtkApp, then initializes the plug-ins.
 */
#include "shell/builder.h"

#include "shell/gtk/gtk_app.h"

namespace qa {

Result<std::unique_ptr<App>> Builder::build(Context context) {
    if (!gtk_init_check(nullptr, nullptr)) return fail("the display could not be opened");
    auto app = std::make_unique<gtk::GtkApp>(std::move(context), std::move(plugins_), std::move(handler_),
                                             std::move(setup_));
    if (auto r = app->initialize_plugins(); !r) return fail(r.error());
    return std::unique_ptr<App>(std::move(app));
}

}  // namespace qa
