#include "shell/process/raw_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "shell/os_error.h"

namespace qa {

namespace {

struct Pipe {
    OwnedFd read_end, write_end;
};

// Both ends are close-on-exec and above the standard descriptors: when this
// process runs with a standard descriptor closed, a pipe end could otherwise
// take its number and be overwritten while the child's streams are wired.
Result<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_text(errno));
    Pipe pipe{OwnedFd(fds[0]), OwnedFd(fds[1])};
    for (OwnedFd* end : {&pipe.read_end, &pipe.write_end}) {
        if (end->get() > STDERR_FILENO) continue;
        const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved < 0) return fail(os_error_text(errno));
        end->reset(moved);
    }
    return pipe;
}

Result<Pipe> pipe_for(StdioMode mode) {
    if (mode != StdioMode::Piped) return Pipe{};
    return make_pipe();
}

struct SpawnFileActions {
    posix_spawn_file_actions_t value;
    SpawnFileActions() { posix_spawn_file_actions_init(&value); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&value); }
};

struct SpawnAttributes {
    posix_spawnattr_t value;
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
};

// Wires one standard stream of the child; returns an error number or 0.
int wire_stream(posix_spawn_file_actions_t* actions, StdioMode mode, int target, const OwnedFd& child_end,
                int null_flags) {
    switch (mode) {
        case StdioMode::Piped:
            return posix_spawn_file_actions_adddup2(actions, child_end.get(), target);
        case StdioMode::Null:
            return posix_spawn_file_actions_addopen(actions, target, "/dev/null", null_flags, 0);
        case StdioMode::Inherited:
            return 0;
    }
    return 0;
}

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool holds_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

void OwnedFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

Result<RawChild> raw_spawn(const Command& command) {
    // Arguments reach the child as C strings; a NUL would silently cut one short.
    if (holds_nul(command.program) || std::any_of(command.args.begin(), command.args.end(), holds_nul))
        return fail(os_error_text(EINVAL));

    auto in = pipe_for(command.stdin_mode);
    if (!in) return fail(in.error());
    auto out = pipe_for(command.stdout_mode);
    if (!out) return fail(out.error());
    auto err = pipe_for(command.stderr_mode);
    if (!err) return fail(err.error());

    SpawnFileActions actions;
    int rc = wire_stream(&actions.value, command.stdin_mode, STDIN_FILENO, in->read_end, O_RDONLY);
    if (rc == 0) rc = wire_stream(&actions.value, command.stdout_mode, STDOUT_FILENO, out->write_end, O_WRONLY);
    if (rc == 0) rc = wire_stream(&actions.value, command.stderr_mode, STDERR_FILENO, err->write_end, O_WRONLY);
    // Descriptors that other code opened without close-on-exec stay out too.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions.value, STDERR_FILENO + 1);
    if (rc != 0) return fail(os_error_text(rc));

    SpawnAttributes attributes;
    sigset_t all_signals, no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    rc = posix_spawnattr_setsigdefault(&attributes.value, &all_signals);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes.value, &no_signals);
    if (rc == 0) rc = posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (rc != 0) return fail(os_error_text(rc));

    std::vector<char*> argv;
    argv.reserve(command.args.size() + 2);
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // glibc reports a failed exec (missing program, no permission) as the
    // return value, so the caller gets the system's reason.
    pid_t pid = 0;
    rc = ::posix_spawn(&pid, command.program.c_str(), &actions.value, &attributes.value, argv.data(), environ);
    if (rc != 0) return fail(os_error_text(rc));
    in->read_end.reset();
    out->write_end.reset();
    err->write_end.reset();

    OwnedFd pidfd(pidfd_open(pid));
    if (!pidfd) {
        const int open_error = errno;
        // Not reaped yet, so the pid still names this child.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail(os_error_text(open_error));
    }
    return RawChild{std::move(pidfd), std::move(in->write_end), std::move(out->read_end),
                    std::move(err->read_end)};
}

Result<void> kill_pidfd(int pidfd) {
    // ESRCH: the child has ended already, which is what a kill wants.
    if (::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0 || errno == ESRCH) return {};
    return fail(os_error_text(errno));
}

// The web view reaps children of its own, so no wait may take "any child".
Result<std::optional<int>> reap_pidfd(int pidfd) {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) != 0) {
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    if (info.si_code == CLD_EXITED) return std::optional<int>(info.si_status);
    return std::optional<int>();
}

}  // namespace qa
