#include "analyze/decode_child.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

#include "shell/os_error.h"

namespace qa {

namespace {

constexpr std::chrono::milliseconds FILL_PAUSE{1};

}  // namespace

DecodeChild::DecodeChild(OwnedFd pidfd, OwnedFd out, OwnedFd err)
    : pidfd_(std::move(pidfd)), out_(std::move(out)), err_(std::move(err)) {}

Result<DecodeChild> DecodeChild::start(const std::string& program, const std::vector<std::string>& args) {
    auto child = raw_spawn(Command{program, args, StdioMode::Inherited, StdioMode::Piped, StdioMode::Piped});
    if (!child) return fail(child.error());
    // A deep output pipe holds what the child writes while this thread
    // pauses (see read) or analyses a step, so the child need not wait.
    // Refused (above the system's limit), the default pipe works, only slower.
    ::fcntl(child->stdout_fd.get(), F_SETPIPE_SZ, 1 << 20);
    return DecodeChild(std::move(child->pidfd), std::move(child->stdout_fd), std::move(child->stderr_fd));
}

DecodeChild::~DecodeChild() {
    if (!pidfd_ || reaped_) return;
    out_.reset();
    err_.reset();
    (void)kill_pidfd(pidfd_.get());
    (void)reap_pidfd(pidfd_.get());
}

void DecodeChild::collect_error_output() {
    std::array<char, 4096> buffer;
    const ssize_t got = ::read(err_.get(), buffer.data(), buffer.size());
    if (got > 0)
        error_output_.append(buffer.data(), static_cast<std::size_t>(got));
    else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        err_.reset();
}

// ffmpeg writes a few KiB at a time, and waking this thread for each of its
// writes triples the system time ffmpeg spends: after a short read, the output
// pipe is left to fill for a moment while only the error pipe is watched.
void DecodeChild::let_output_gather() {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + FILL_PAUSE;
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        pollfd fd{err_.get(), POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready > 0)
            collect_error_output();
        else if (ready < 0 && errno != EINTR)
            return;
    }
}

Result<std::size_t> DecodeChild::read(std::span<std::byte> buffer) {
    if (std::exchange(pause_before_read_, false)) let_output_gather();
    for (;;) {
        // A closed error pipe has descriptor -1, which poll skips.
        std::array<pollfd, 2> fds{pollfd{out_.get(), POLLIN, 0}, pollfd{err_.get(), POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        if (fds[1].revents != 0) collect_error_output();
        if (fds[0].revents != 0) {
            const ssize_t got = ::read(out_.get(), buffer.data(), buffer.size());
            if (got >= 0) {
                pause_before_read_ = got > 0 && static_cast<std::size_t>(got) < buffer.size();
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) return fail(os_error_text(errno));
        }
    }
}

Result<std::optional<int>> DecodeChild::wait() {
    // Read to its end already, or no longer wanted.
    out_.reset();
    bool ended = false;
    while (err_) {
        std::array<pollfd, 2> fds{pollfd{err_.get(), POLLIN, 0}, pollfd{pidfd_.get(), POLLIN, 0}};
        // Once the child has ended, all it wrote is in the pipe: take that
        // without waiting for writers that outlive it.
        if (::poll(fds.data(), ended ? 1 : 2, ended ? 0 : -1) < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        if (fds[0].revents != 0)
            collect_error_output();
        else if (ended)
            err_.reset();
        else if (fds[1].revents != 0)
            ended = true;
    }
    auto code = reap_pidfd(pidfd_.get());
    if (!code) return fail(code.error());
    reaped_ = true;
    return *code;
}

}  // namespace qa
