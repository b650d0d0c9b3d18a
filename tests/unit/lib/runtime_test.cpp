/*
 * Tests spawn_task and on_blocking. Blocking work runs on a thread other than the task's worker,
 * its return value resumes the coroutine, and blocking calls do not use up the workers.
 */
#include "lib/runtime.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace qa {
namespace {

TEST(Runtime, RunsBlockingWorkOffTheWorkersAndResumesWithItsResult) {
    // The promise carries both thread ids back to the test thread, which blocks on get.
    std::promise<std::pair<std::thread::id, std::thread::id>> ids;
    spawn_task([&]() -> asio::awaitable<void> {
        auto blocking_id = co_await on_blocking([] { return std::this_thread::get_id(); });
        ids.set_value({std::this_thread::get_id(), blocking_id});
    }());
    auto [worker, blocking] = ids.get_future().get();
    EXPECT_NE(worker, blocking);
}

TEST(Runtime, RunsManyTasksAtOnceWhileEachWaitsOnBlockingWork) {
    constexpr int tasks = 32;
    std::atomic<int> waiting{0}, done{0};
    std::promise<void> all_done;
    for (int i = 0; i < tasks; ++i) {
        spawn_task([&]() -> asio::awaitable<void> {
            // Every task blocks until all of them are blocked: only works when
            // blocking work does not occupy the workers.
            co_await on_blocking([&] {
                ++waiting;
                while (waiting < tasks) std::this_thread::yield();
            });
            if (++done == tasks) all_done.set_value();
        }());
    }
    // If the blocking calls shared too few threads, fewer than 32 would spin at once and the count
    // would never reach 32; the 20 s limit turns that into a failure instead of a hang.
    EXPECT_EQ(all_done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace
}  // namespace qa
