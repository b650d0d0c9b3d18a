// Restarts the application after an update.
#include "shell/plugins/plugins.h"

namespace qa {

namespace {

class ProcessPlugin final : public Plugin {
public:
    std::string_view name() const override { return "process"; }
    Result<void> initialize(AppHandle&, const nlohmann::json&) override { return {}; }
    // Takes no command: it returns false for every name, and initialize reads nothing and always
    // succeeds.
    bool handle(Invoke&, std::string_view) override { return false; }
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace qa
