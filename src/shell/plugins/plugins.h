// The shell's plug-ins, each made with its default settings.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace qa {

std::unique_ptr<Plugin> make_opener_plugin();
std::unique_ptr<Plugin> make_shell_plugin();
std::unique_ptr<Plugin> make_dialog_plugin();
std::unique_ptr<Plugin> make_updater_plugin();
std::unique_ptr<Plugin> make_process_plugin();

}  // namespace qa
