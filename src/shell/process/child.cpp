/*
 * Starts a command and follows it from a detached reader thread. spawn_child runs raw_spawn and
 * wraps the pidfd in a ChildProcess shared by the ChildHandle and the thread. The thread drains
 * stdout and stderr into an EventQueue, reaps the child, and pushes Terminated last. ChildEvents
 * is the queue's single receiver; dropping it sets receiver_gone, so later pushes are discarded
 * while the thread runs on until the child ends. ChildHandle owns the stdin write end and closes
 * it when it is destroyed or reassigned.
 */
#include "shell/process/child.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "shell/fault.h"
#include "shell/os_error.h"
#include "shell/process/line_splitter.h"
#include "shell/process/raw_spawn.h"

namespace qa {

// mu guards both events and receiver_gone; ready wakes the consumer blocked in ChildEvents::next.
struct EventQueue {
    std::mutex mu;
    std::condition_variable ready;
    std::deque<ChildEvent> events;
    bool receiver_gone = false;

    void push(ChildEvent event) {
        {
            std::lock_guard lock(mu);
            // Once the receiver is gone, events are dropped so nothing accumulates unread.
            if (receiver_gone) return;
            events.push_back(std::move(event));
        }
        // Notifies after the lock is released, so the woken consumer does not immediately block on
        // mu.
        ready.notify_one();
    }
};

// Owns the pidfd, which names this child and no other even after its pid has
// been reused.
struct ChildProcess {
    OwnedFd pidfd;
};

namespace {

struct OutputStream {
    OwnedFd fd;
    LineSplitter lines;
    bool is_stdout;

    void deliver(EventQueue& queue, std::string line) const {
        if (is_stdout)
            queue.push(StdoutLine{std::move(line)});
        else
            queue.push(StderrLine{std::move(line)});
    }
    // Flushes a trailing line that had no newline, then closes the fd. A closed fd makes
    // read_outputs stop polling that stream.
    void end(EventQueue& queue) {
        if (auto last = lines.finish()) deliver(queue, std::move(*last));
        fd.reset();
    }
};

// Reads both pipes as data arrives, so a child that fills one while the other
// is quiet never blocks. Returns when both have ended; they are closed then.
void read_outputs(OwnedFd out, OwnedFd err, EventQueue& queue) {
    std::array<OutputStream, 2> streams{OutputStream{std::move(out), {}, true},
                                        OutputStream{std::move(err), {}, false}};
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        // The poll set is rebuilt on each pass from the streams still open. polled maps each
        // pollfd index back to its stream.
        std::array<pollfd, 2> fds{};
        std::array<OutputStream*, 2> polled{};
        nfds_t count = 0;
        for (OutputStream& s : streams) {
            if (!s.fd) continue;
            fds[count] = pollfd{s.fd.get(), POLLIN, 0};
            polled[count++] = &s;
        }
        if (count == 0) return;
        // A timeout of -1 waits indefinitely, and EINTR retries. Any other failure reports the
        // error and ends both streams, flushing their partial lines.
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            queue.push(ErrorText{os_error_text(errno)});
            for (OutputStream& s : streams) s.end(queue);
            return;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // A stream reporting only POLLHUP is still read: read returns 0 and the stream ends.
            // Each ready stream gets one read of up to 64 KiB per pass.
            if (fds[i].revents == 0) continue;
            OutputStream& s = *polled[i];
            ssize_t got = ::read(s.fd.get(), buffer.data(), buffer.size());
            if (got > 0) {
                s.lines.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                             [&](std::string line) { s.deliver(queue, std::move(line)); });
            } else if (got == 0) {
                s.end(queue);
            } else if (errno != EINTR && errno != EAGAIN) {
                queue.push(ErrorText{os_error_text(errno)});
                s.end(queue);
            }
        }
    }
}

void follow_child(std::shared_ptr<const ChildProcess> child, OwnedFd out, OwnedFd err,
                  std::shared_ptr<EventQueue> queue) {
    pthread_setname_np(pthread_self(), "child-output");
    read_outputs(std::move(out), std::move(err), *queue);
    // Reaping starts only after both pipes have ended. When it fails, an ErrorText precedes a
    // Terminated with no code, so Terminated is still the last event.
    auto end = reap_pidfd(child->pidfd.get());
    if (!end) queue->push(ErrorText{end.error()});
    queue->push(end ? Terminated{*end} : Terminated{});
}

}  // namespace

ChildEvents::ChildEvents(std::shared_ptr<EventQueue> queue) : queue_(std::move(queue)) {}

// Lets go of its own queue, marking that receiver gone, before taking the other's.
ChildEvents& ChildEvents::operator=(ChildEvents&& other) noexcept {
    if (this != &other) {
        let_go();
        queue_ = std::move(other.queue_);
        terminated_taken_ = other.terminated_taken_;
    }
    return *this;
}

ChildEvents::~ChildEvents() { let_go(); }

// Clears the queued events; push drops any that arrive later.
void ChildEvents::let_go() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mu);
    queue_->receiver_gone = true;
    queue_->events.clear();
}

// A moved-from receiver, or one that has already taken Terminated, returns nullopt without
// locking.
std::optional<ChildEvent> ChildEvents::next() {
    if (!queue_ || terminated_taken_) return std::nullopt;
    std::unique_lock lock(queue_->mu);
    // The predicate guards against spurious wakeups. follow_child always ends with Terminated, and
    // receiver_gone stays false while this receiver lives.
    queue_->ready.wait(lock, [&] { return !queue_->events.empty(); });
    ChildEvent event = std::move(queue_->events.front());
    queue_->events.pop_front();
    terminated_taken_ = std::holds_alternative<Terminated>(event);
    return event;
}

ChildHandle::ChildHandle(std::shared_ptr<const ChildProcess> process, int stdin_fd)
    : process_(std::move(process)), stdin_fd_(stdin_fd) {}

ChildHandle::ChildHandle(ChildHandle&& other) noexcept
    : process_(std::move(other.process_)), stdin_fd_(std::exchange(other.stdin_fd_, -1)) {}

// Closes its own stdin pipe before taking the other's.
ChildHandle& ChildHandle::operator=(ChildHandle&& other) noexcept {
    if (this != &other) {
        close_stdin();
        process_ = std::move(other.process_);
        stdin_fd_ = std::exchange(other.stdin_fd_, -1);
    }
    return *this;
}

ChildHandle::~ChildHandle() { close_stdin(); }

void ChildHandle::close_stdin() {
    if (stdin_fd_ >= 0) ::close(std::exchange(stdin_fd_, -1));
}

Result<void> ChildHandle::kill() const {
    if (!process_) fault("kill through a child handle that was moved from");
    return kill_pidfd(process_->pidfd.get());
}

Result<SpawnedChild> spawn_child(const Command& command) {
    auto child = raw_spawn(command);
    if (!child) return fail(child.error());
    auto process = std::make_shared<const ChildProcess>(std::move(child->pidfd));
    auto queue = std::make_shared<EventQueue>();
    // The std::thread constructor throws std::system_error when no thread can be created.
    try {
        std::thread(follow_child, process, std::move(child->stdout_fd), std::move(child->stderr_fd), queue).detach();
    } catch (const std::system_error& e) {
        // Nobody would reap the child; end it here.
        (void)kill_pidfd(process->pidfd.get());
        (void)reap_pidfd(process->pidfd.get());
        return fail(os_error_text(e.code().value()));
    }
    // A stdin that is not piped leaves an empty OwnedFd, so stdin_fd_ is -1.
    return SpawnedChild{ChildHandle(std::move(process), child->stdin_fd.release()), ChildEvents(std::move(queue))};
}

}  // namespace qa
