// A plug-in of the shell: initialised in the order it was declared (or when
// registered later), and offered the page's "plugin:{name}|{command}" calls.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/call.h"
#include "shell/result.h"

namespace qa {

class AppHandle;

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    // settings: the plug-in's entry of the configuration, null when it has none.
    virtual Result<void> initialize(AppHandle& app, const nlohmann::json& settings) = 0;
    // Takes a page call addressed to this plug-in; false leaves it to the
    // shell, which refuses it.
    virtual bool handle(Invoke& call, std::string_view command) = 0;
};

}  // namespace qa
