// Opens URLs in the default browser and shows files in the file manager.
#include "shell/plugins/plugins.h"

namespace qa {

namespace {

class OpenerPlugin final : public Plugin {
public:
    std::string_view name() const override { return "opener"; }
    Result<void> initialize(AppHandle&, const nlohmann::json&) override { return {}; }
    bool handle(Invoke&, std::string_view) override { return false; }
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace qa
