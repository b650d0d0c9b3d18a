// Child processes: spawn a prepared command, follow its output as one ordered
// stream of events, and kill it without ever hitting a reused pid.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/result.h"

namespace qa {

enum class StdioMode {
    Piped,      // a pipe to this process: output becomes events, stdin is held by the handle
    Inherited,  // this process's own descriptor
    Null,       // /dev/null: empty input, discarded output
};

struct Command {
    std::string program;  // a path; there is no PATH search
    std::vector<std::string> args;
    StdioMode stdin_mode = StdioMode::Piped;
    StdioMode stdout_mode = StdioMode::Piped;
    StdioMode stderr_mode = StdioMode::Piped;
};

// Lines are raw bytes without their '\n' (and without a '\r' before it); a
// last line without a newline is delivered too.
struct StdoutLine {
    std::string bytes;
};
struct StderrLine {
    std::string bytes;
};
// Following the child failed (a read or the wait), with the system's text.
struct ErrorText {
    std::string text;
};
// Always the last event. No code when a signal ended the child.
struct Terminated {
    std::optional<int> code;
};

using ChildEvent = std::variant<StdoutLine, StderrLine, ErrorText, Terminated>;

struct EventQueue;

// The receiving end of a child's events. Both pipes are drained by a reader
// thread of the child's own into an unbounded queue, so the child never stalls
// on a full pipe however slowly the events are taken.
class ChildEvents {
public:
    explicit ChildEvents(std::shared_ptr<EventQueue> queue);
    ChildEvents(ChildEvents&&) noexcept = default;
    ChildEvents& operator=(ChildEvents&&) noexcept;
    // Dropping the receiver discards the events still to come; the child runs on.
    ~ChildEvents();

    // Blocks until the next event; std::nullopt once Terminated has been taken.
    // The child has ended and been reaped when Terminated arrives. Call it only
    // on a thread that may block (a blocking-pool thread, never the main thread
    // or an asynchronous worker); one consumer at a time.
    std::optional<ChildEvent> next();

private:
    void let_go();

    std::shared_ptr<EventQueue> queue_;
    bool terminated_taken_ = false;
};

struct ChildProcess;

// The running child, as the stop bookkeeping holds it: the process and the
// writing end of its stdin pipe. Releasing (destroying) it closes that pipe and
// never kills; the events go on until the child ends. kill() may be called from
// any thread.
class ChildHandle {
public:
    ChildHandle(std::shared_ptr<const ChildProcess> process, int stdin_fd);
    ChildHandle(ChildHandle&& other) noexcept;
    ChildHandle& operator=(ChildHandle&& other) noexcept;
    ~ChildHandle();

    // SIGKILL through a pidfd, so a reused pid is never hit. A child that has
    // already ended counts as killed.
    Result<void> kill() const;

private:
    void close_stdin();

    std::shared_ptr<const ChildProcess> process_;
    int stdin_fd_ = -1;
};

struct SpawnedChild {
    ChildHandle handle;
    ChildEvents events;
};

// Starts the command with default signal dispositions and an empty signal mask,
// and no descriptor of this process besides the chosen standard streams. A
// program that cannot be started fails with the system's text, e.g.
// "No such file or directory (os error 2)".
Result<SpawnedChild> spawn_child(const Command& command);

}  // namespace qa
