#include "lib/runtime.h"

#include <exception>
#include <thread>

#include "shell/fault.h"

namespace qa {

namespace {

unsigned worker_count() { return std::max(2u, std::thread::hardware_concurrency()); }

// Every running job waits for its child on a blocking thread, and analyses and
// file work need room beside them.
constexpr unsigned BLOCKING_THREADS = 64;

}  // namespace

Runtime::Runtime() : workers_(worker_count()), blocking_(BLOCKING_THREADS) {}

Runtime& Runtime::get() {
    static Runtime* runtime = new Runtime();
    return *runtime;
}

void spawn_task(asio::awaitable<void> task) {
    asio::co_spawn(Runtime::get().workers(), std::move(task), [](std::exception_ptr e) {
        if (!e) return;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            fault(std::string("a task failed: ") + ex.what());
        } catch (...) {
            fault("a task failed");
        }
    });
}

}  // namespace qa
