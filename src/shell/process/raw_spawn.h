// The low-level start of a child process, shared by the child-process facility
// and the analysis decode: posix_spawn with the guarantees every child of this
// process gets, and a pidfd that names the child even after its pid is reused.
#pragma once

#include <sys/types.h>

#include <optional>
#include <utility>

#include "shell/process/child.h"
#include "shell/result.h"

namespace qa {

// One file descriptor, closed when dropped or replaced.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~OwnedFd() { reset(); }

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A started child, not yet reaped. The stream descriptors are this process's
// ends of the piped streams (close-on-exec, above the standard descriptors);
// a stream that is not piped has none.
struct RawChild {
    OwnedFd pidfd;
    OwnedFd stdin_fd, stdout_fd, stderr_fd;
};

// Starts the command with default signal dispositions, an empty signal mask and
// no descriptor of this process besides the chosen standard streams. Fails with
// the system's text, e.g. "No such file or directory (os error 2)", and with
// "Invalid argument (os error 22)" for a NUL in the program or an argument.
Result<RawChild> raw_spawn(const Command& command);

// SIGKILL through the pidfd. A child that has already ended counts as killed.
Result<void> kill_pidfd(int pidfd);

// Waits for exactly this child and reaps it: its exit code, none when a signal
// ended it.
Result<std::optional<int>> reap_pidfd(int pidfd);

}  // namespace qa
