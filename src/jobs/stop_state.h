// The process-wide stop bookkeeping shared by stop_job and the step runner:
// which jobs were asked to stop, and the child that each job's current step
// runs. Each store has its own mutex, held for one operation only; no code
// path holds both.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "shell/process/child.h"

namespace qa {

class StopRequests {
public:
    void request_stop(const std::string& id);
    void clear_stop(const std::string& id);
    bool is_stopped(const std::string& id);

private:
    std::mutex mu_;
    std::unordered_set<std::string> ids_;
};

class RunningChildren {
public:
    // Takes the handle over. A handle already registered under id is released
    // without killing its process, which stop_job then no longer reaches.
    void register_child(const std::string& id, ChildHandle child);
    // Releases id's handle, if any, without killing its process.
    void unregister_child(const std::string& id);
    // Kills id's child, if any, and releases its handle. A failed kill is
    // ignored; concurrent register/unregister calls wait until it is done.
    void kill_child(const std::string& id);

private:
    std::mutex mu_;
    std::unordered_map<std::string, ChildHandle> children_;
};

// The stores of this process, created empty on first use.
StopRequests& stop_requests();
RunningChildren& running_children();

}  // namespace qa
