/*
 * The setup hook's body: a failed updater registration returns before the process plug-in is
 * touched.
 */
#include "lib/register_plugins.h"

#include "shell/plugins/plugins.h"

namespace qa {

Result<void> register_plugins(App& app) {
    if (auto r = app.register_plugin(make_updater_plugin()); !r) return r;
    return app.register_plugin(make_process_plugin());
}

}  // namespace qa
