// The asynchronous runtime: a pool of workers that run the commands' tasks as
// coroutines, and a pool for blocking work (files, child processes, analysis)
// so that workers never block.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>
#include <type_traits>
#include <utility>

namespace qa {

class Runtime {
public:
    // Created on first use and never destroyed: tasks still running when the
    // process exits are dropped, not joined.
    static Runtime& get();

    asio::thread_pool& workers() { return workers_; }
    asio::thread_pool& blocking() { return blocking_; }

private:
    Runtime();
    asio::thread_pool workers_;
    asio::thread_pool blocking_;
};

// Starts a task on the workers; nobody awaits it. An exception that escapes it
// is a broken expectation and ends the process.
void spawn_task(asio::awaitable<void> task);

// Runs f on the blocking pool and resumes the awaiting task with its result.
// Capture by reference: the awaiting frame outlives the work, and GCC 12
// destroys a lambda temporary that holds by-value captures twice when it sits
// inside a co_await expression.
template <class F>
auto on_blocking(F f) -> asio::awaitable<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    auto& pool = Runtime::get().blocking();
    if constexpr (std::is_void_v<R>) {
        co_await asio::co_spawn(
            pool, [f = std::move(f)]() mutable -> asio::awaitable<void> { f(); co_return; }, asio::use_awaitable);
    } else {
        // asio needs a default-constructible result; results here often are not.
        auto result = co_await asio::co_spawn(
            pool, [f = std::move(f)]() mutable -> asio::awaitable<std::optional<R>> { co_return f(); },
            asio::use_awaitable);
        co_return std::move(*result);
    }
}

}  // namespace qa
