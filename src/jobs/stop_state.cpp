/*
 * Each store guards every operation with its own mutex. A handle leaving the child map is moved
 * into a local optional declared before the lock, so it is destroyed after the lock_guard releases
 * the mutex.
 */
#include "jobs/stop_state.h"

#include <optional>
#include <utility>

namespace qa {

void StopRequests::request_stop(const std::string& id) {
    std::lock_guard lock(mu_);
    ids_.insert(id);
}

void StopRequests::clear_stop(const std::string& id) {
    std::lock_guard lock(mu_);
    ids_.erase(id);
}

bool StopRequests::is_stopped(const std::string& id) {
    std::lock_guard lock(mu_);
    return ids_.contains(id);
}

// Released handles are destroyed after the mutex is let go: that closes a
// stdin pipe and never waits for the process.

void RunningChildren::register_child(const std::string& id, ChildHandle child) {
    std::optional<ChildHandle> replaced;
    std::lock_guard lock(mu_);
    if (auto it = children_.find(id); it != children_.end()) {
        replaced.emplace(std::move(it->second));
        it->second = std::move(child);
    } else {
        children_.emplace(id, std::move(child));
    }
}

void RunningChildren::unregister_child(const std::string& id) {
    std::optional<ChildHandle> released;
    std::lock_guard lock(mu_);
    if (auto it = children_.find(id); it != children_.end()) {
        released.emplace(std::move(it->second));
        children_.erase(it);
    }
}

void RunningChildren::kill_child(const std::string& id) {
    std::optional<ChildHandle> killed;
    std::lock_guard lock(mu_);
    // The handle leaves the map before kill, so a second kill_child for the same id finds nothing.
    if (auto it = children_.find(id); it != children_.end()) {
        killed.emplace(std::move(it->second));
        children_.erase(it);
        (void)killed->kill();
    }
}

StopRequests& stop_requests() {
    // A function-local static, initialised once and thread-safely on the first call.
    static StopRequests requests;
    return requests;
}

RunningChildren& running_children() {
    static RunningChildren children;
    return children;
}

}  // namespace qa
