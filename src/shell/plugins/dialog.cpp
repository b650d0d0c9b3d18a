// The native open-files and choose-folder dialogs.
#include "shell/plugins/plugins.h"

namespace qa {

namespace {

class DialogPlugin final : public Plugin {
public:
    std::string_view name() const override { return "dialog"; }
    Result<void> initialize(AppHandle&, const nlohmann::json&) override { return {}; }
    bool handle(Invoke&, std::string_view) override { return false; }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace qa
