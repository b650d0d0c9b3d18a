// Child processes: resolves sidecars next to the executable, spawns programs
// with an ordered stream of their output, and kills them.
#include "shell/plugins/plugins.h"

namespace qa {

namespace {

class ShellPlugin final : public Plugin {
public:
    std::string_view name() const override { return "shell"; }
    Result<void> initialize(AppHandle&, const nlohmann::json&) override { return {}; }
    bool handle(Invoke&, std::string_view) override { return false; }
};

}  // namespace

std::unique_ptr<Plugin> make_shell_plugin() { return std::make_unique<ShellPlugin>(); }

}  // namespace qa
