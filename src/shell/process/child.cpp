#include "shell/process/child.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "shell/fault.h"
#include "shell/os_error.h"
#include "shell/process/line_splitter.h"

namespace qa {

struct EventQueue {
    std::mutex mu;
    std::condition_variable ready;
    std::deque<ChildEvent> events;
    bool receiver_gone = false;

    void push(ChildEvent event) {
        {
            std::lock_guard lock(mu);
            if (receiver_gone) return;
            events.push_back(std::move(event));
        }
        ready.notify_one();
    }
};

// Owns the pidfd, which names this child and no other even after its pid has
// been reused.
struct ChildProcess {
    int pidfd;

    explicit ChildProcess(int pidfd) : pidfd(pidfd) {}
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { ::close(pidfd); }
};

namespace {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct Pipe {
    UniqueFd read_end, write_end;
};

// Both ends are close-on-exec and above the standard descriptors: when this
// process runs with a standard descriptor closed, a pipe end could otherwise
// take its number and be overwritten while the child's streams are wired.
Result<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_text(errno));
    Pipe pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
    for (UniqueFd* end : {&pipe.read_end, &pipe.write_end}) {
        if (end->get() > STDERR_FILENO) continue;
        int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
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
int wire_stream(posix_spawn_file_actions_t* actions, StdioMode mode, int target, const UniqueFd& child_end,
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

int pidfd_kill(int pidfd) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0)); }

// Reaps exactly this child; the web view reaps children of its own, so no
// wait may take "any child".
Result<Terminated> reap(const ChildProcess& child) {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(child.pidfd), &info, WEXITED) != 0) {
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    if (info.si_code == CLD_EXITED) return Terminated{info.si_status};
    return Terminated{};
}

struct OutputStream {
    UniqueFd fd;
    LineSplitter lines;
    bool is_stdout;

    void deliver(EventQueue& queue, std::string line) const {
        if (is_stdout)
            queue.push(StdoutLine{std::move(line)});
        else
            queue.push(StderrLine{std::move(line)});
    }
    void end(EventQueue& queue) {
        if (auto last = lines.finish()) deliver(queue, std::move(*last));
        fd.reset();
    }
};

// Reads both pipes as data arrives, so a child that fills one while the other
// is quiet never blocks. Returns when both have ended; they are closed then.
void read_outputs(UniqueFd out, UniqueFd err, EventQueue& queue) {
    std::array<OutputStream, 2> streams{OutputStream{std::move(out), {}, true},
                                        OutputStream{std::move(err), {}, false}};
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        std::array<pollfd, 2> fds{};
        std::array<OutputStream*, 2> polled{};
        nfds_t count = 0;
        for (OutputStream& s : streams) {
            if (!s.fd) continue;
            fds[count] = pollfd{s.fd.get(), POLLIN, 0};
            polled[count++] = &s;
        }
        if (count == 0) return;
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            queue.push(ErrorText{os_error_text(errno)});
            for (OutputStream& s : streams) s.end(queue);
            return;
        }
        for (nfds_t i = 0; i < count; ++i) {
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

void follow_child(std::shared_ptr<const ChildProcess> child, UniqueFd out, UniqueFd err,
                  std::shared_ptr<EventQueue> queue) {
    pthread_setname_np(pthread_self(), "child-output");
    read_outputs(std::move(out), std::move(err), *queue);
    auto end = reap(*child);
    if (!end) queue->push(ErrorText{end.error()});
    queue->push(end ? *end : Terminated{});
}

bool holds_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

ChildEvents::ChildEvents(std::shared_ptr<EventQueue> queue) : queue_(std::move(queue)) {}

ChildEvents& ChildEvents::operator=(ChildEvents&& other) noexcept {
    if (this != &other) {
        let_go();
        queue_ = std::move(other.queue_);
        terminated_taken_ = other.terminated_taken_;
    }
    return *this;
}

ChildEvents::~ChildEvents() { let_go(); }

void ChildEvents::let_go() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mu);
    queue_->receiver_gone = true;
    queue_->events.clear();
}

std::optional<ChildEvent> ChildEvents::next() {
    if (!queue_ || terminated_taken_) return std::nullopt;
    std::unique_lock lock(queue_->mu);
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
    // ESRCH: the child has ended already, which is what a kill wants.
    if (pidfd_kill(process_->pidfd) == 0 || errno == ESRCH) return {};
    return fail(os_error_text(errno));
}

Result<SpawnedChild> spawn_child(const Command& command) {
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

    int pidfd = pidfd_open(pid);
    if (pidfd < 0) {
        int open_error = errno;
        // Not reaped yet, so the pid still names this child.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail(os_error_text(open_error));
    }
    auto process = std::make_shared<const ChildProcess>(pidfd);
    auto queue = std::make_shared<EventQueue>();
    try {
        std::thread(follow_child, process, std::move(out->read_end), std::move(err->read_end), queue).detach();
    } catch (const std::system_error& e) {
        // Nobody would reap the child; end it here.
        pidfd_kill(pidfd);
        (void)reap(*process);
        return fail(os_error_text(e.code().value()));
    }
    return SpawnedChild{ChildHandle(std::move(process), in->write_end.release()), ChildEvents(std::move(queue))};
}

}  // namespace qa
