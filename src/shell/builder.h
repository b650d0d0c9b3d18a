// Building and running the desktop shell: plug-ins are declared, a command
// handler and a setup hook installed, then the shell is built from the
// application context and its event loop runs on the calling thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "shell/app_handle.h"
#include "shell/call.h"
#include "shell/context.h"
#include "shell/plugin.h"
#include "shell/result.h"

namespace qa {

class App : public AppHandle {
public:
    // Initialises the plug-in and makes its commands reachable.
    virtual Result<void> register_plugin(std::unique_ptr<Plugin> plugin) = 0;
    // Runs the event loop until the app exits; answers the exit code.
    virtual int run() = 0;
};

using CommandHandler = std::function<bool(Invoke&)>;
using SetupHook = std::function<Result<void>(App&)>;

class Builder {
public:
    Builder& plugin(std::unique_ptr<Plugin> p) {
        plugins_.push_back(std::move(p));
        return *this;
    }
    Builder& invoke_handler(CommandHandler h) {
        handler_ = std::move(h);
        return *this;
    }
    Builder& setup(SetupHook h) {
        setup_ = std::move(h);
        return *this;
    }
    // Creates the event loop and initialises the declared plug-ins in order.
    Result<std::unique_ptr<App>> build(Context context);

private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
    CommandHandler handler_;
    SetupHook setup_;
};

}  // namespace qa
