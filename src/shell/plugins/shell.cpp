// Child processes: resolves sidecars next to the executable, spawns programs
// with an ordered stream of their output, and kills them. Its state, the
// process facility, is managed from initialisation on, before any window.
#include "shell/app_handle.h"
#include "shell/plugins/plugins.h"
#include "shell/process/process_facility.h"

namespace qa {

namespace {

class ShellPlugin final : public Plugin {
public:
    std::string_view name() const override { return "shell"; }
    Result<void> initialize(AppHandle& app, const nlohmann::json&) override {
        app.manage(std::make_shared<ProcessFacility>(current_executable_folder()));
        return {};
    }
    bool handle(Invoke&, std::string_view) override { return false; }
};

}  // namespace

std::unique_ptr<Plugin> make_shell_plugin() { return std::make_unique<ShellPlugin>(); }

}  // namespace qa
