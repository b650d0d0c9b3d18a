#include "analyze/decode_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include "shell/os_error.h"

namespace qa {

namespace {

constexpr std::chrono::milliseconds FILL_PAUSE{1};

struct Pipe {
    OwnedFd read_end, write_end;
};

// Close-on-exec, and above the standard descriptors: when this process runs
// with one of them closed, a pipe end could take its number and be overwritten
// while the child's streams are wired.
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

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Through the pidfd, which names this child even after its pid was reused.
void pidfd_kill(int pidfd) { ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0); }

// Waits for exactly this child: the web view reaps children of its own, so no
// wait may take "any child".
int reap(int pidfd, siginfo_t& info) {
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

bool holds_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

void OwnedFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

DecodeChild::DecodeChild(OwnedFd pidfd, OwnedFd out, OwnedFd err)
    : pidfd_(std::move(pidfd)), out_(std::move(out)), err_(std::move(err)) {}

Result<DecodeChild> DecodeChild::start(const std::string& program, const std::vector<std::string>& args) {
    // Arguments reach the child as C strings; a NUL would silently cut one short.
    if (holds_nul(program) || std::any_of(args.begin(), args.end(), holds_nul)) return fail(os_error_text(EINVAL));
    auto out = make_pipe();
    if (!out) return fail(out.error());
    // A deep output pipe holds what the child writes while this thread
    // pauses (see read) or analyses a step, so the child need not wait.
    // Refused (above the system's limit), the default pipe works, only slower.
    ::fcntl(out->read_end.get(), F_SETPIPE_SZ, 1 << 20);
    auto err = make_pipe();
    if (!err) return fail(err.error());

    SpawnFileActions actions;
    int rc = posix_spawn_file_actions_adddup2(&actions.value, out->write_end.get(), STDOUT_FILENO);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions.value, err->write_end.get(), STDERR_FILENO);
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
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // glibc reports a failed exec (missing program, no permission) as the
    // return value.
    pid_t pid = 0;
    rc = ::posix_spawn(&pid, program.c_str(), &actions.value, &attributes.value, argv.data(), environ);
    if (rc != 0) return fail(os_error_text(rc));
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
    return DecodeChild(std::move(pidfd), std::move(out->read_end), std::move(err->read_end));
}

DecodeChild::~DecodeChild() {
    if (!pidfd_ || reaped_) return;
    out_.reset();
    err_.reset();
    pidfd_kill(pidfd_.get());
    siginfo_t info{};
    reap(pidfd_.get(), info);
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
    siginfo_t info{};
    if (const int error = reap(pidfd_.get(), info); error != 0) return fail(os_error_text(error));
    reaped_ = true;
    if (info.si_code == CLD_EXITED) return std::optional<int>(info.si_status);
    return std::optional<int>();
}

}  // namespace qa
