/*
 * Tests LineSplitter and spawn_child. spawn_child returns a SpawnedChild whose events queue yields
 * stdout and stderr lines, error texts and one final Terminated, after which next() is empty; its
 * handle can kill the child or be released. The helpers describe and drain turn the events into
 * short strings, so each test compares one flat list. The cases cover stream order, exit codes
 * versus signals, kill, releasing the handle, large output, start-up failures, stdio wiring, the
 * signal state the child inherits and leaked descriptors.
 */
#include "shell/process/child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/process/line_splitter.h"

namespace qa {
namespace {

using namespace std::chrono_literals;

// "out:text", "err:text", "error:text", "exit 3" or "signal".
std::string describe(const ChildEvent& event) {
    // Each line event keeps its text with the line end removed, so an empty line shows as "out:"
    // alone.
    if (auto* e = std::get_if<StdoutLine>(&event)) return "out:" + e->bytes;
    if (auto* e = std::get_if<StderrLine>(&event)) return "err:" + e->bytes;
    if (auto* e = std::get_if<ErrorText>(&event)) return "error:" + e->text;
    // Any event that is not one of the three other kinds is taken as Terminated; std::get throws
    // if it is not.
    const auto& end = std::get<Terminated>(event);
    // An empty code stands for a child ended by a signal; a code is printed as a decimal number.
    return end.code ? "exit " + std::to_string(*end.code) : "signal";
}

// Blocks until next() returns empty, so the list always ends with the Terminated entry once the
// child is gone.
std::vector<std::string> drain(ChildEvents& events) {
    std::vector<std::string> out;
    while (auto event = events.next()) out.push_back(describe(*event));
    return out;
}

// Stdout and stderr are always piped so that their lines appear as events; stdin defaults to Null
// unless a test pipes it.
Command sh(std::string script, StdioMode stdin_mode = StdioMode::Null) {
    return Command{"/bin/sh", {"-c", std::move(script)}, stdin_mode, StdioMode::Piped, StdioMode::Piped};
}

// Records the spawn error text as a test failure, so the log shows why a spawn went wrong.
SpawnedChild spawn_ok(const Command& command) {
    auto child = spawn_child(command);
    if (!child) ADD_FAILURE() << "spawn failed: " << child.error();
    return std::move(child).value();
}

// mkdtemp replaces the XXXXXX in place and creates a fresh directory, so it needs the writable
// buffer of pattern. The destructor removes the directory and everything written into it.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "child-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(LineSplitter, CutsAtNewlinesWhateverTheChunks) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    } cases[] = {
        {{"a\nb\n"}, {"a", "b"}},
        {{"a\r\n\r\n"}, {"a", ""}},
        {{"a\r", "\nb"}, {"a", "b"}},  // the '\r' ends one chunk, its '\n' starts the next
        {{"par", "tial", "\n"}, {"partial"}},
        {{"no newline at the end"}, {"no newline at the end"}},
        {{"a\rb\n", "c\r"}, {"a\rb", "c\r"}},  // only a '\r' right before '\n' goes
        {{""}, {}},
    };
    // A line ends at each '\n', and a '\r' right before it is dropped even when the two arrive in
    // different chunks. Text with no final newline comes from finish, and empty input gives no
    // lines at all.
    for (const auto& c : cases) {
        LineSplitter splitter;
        std::vector<std::string> lines;
        for (const auto& chunk : c.chunks) splitter.feed(chunk, [&](std::string line) { lines.push_back(line); });
        // finish hands back only the unterminated rest; "c\r" keeps its '\r' because no '\n'
        // follows it.
        if (auto last = splitter.finish()) lines.push_back(*last);
        EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.chunks);
    }
}

TEST(SpawnChild, DeliversBothStreamsInTheOrderWritten) {
    // The sleeps separate the writes in time, so the expected order is the order written across
    // both pipes. "e1\r\n" shows CRLF stripped on stderr too, "o2\n\n" yields an empty line, and
    // "e2" with no newline still arrives before the exit.
    auto child =
        spawn_ok(sh("printf 'o1\\n'; sleep 0.1; printf 'e1\\r\\n' >&2; sleep 0.1; printf 'o2\\n\\n';"
                    "sleep 0.1; printf 'e2' >&2; exit 3"));
    EXPECT_EQ(drain(child.events),
              (std::vector<std::string>{"out:o1", "err:e1", "out:o2", "out:", "err:e2", "exit 3"}));
    // Once the end has been delivered, further calls keep returning empty.
    EXPECT_FALSE(child.events.next().has_value()) << "nothing follows the end";
}

TEST(SpawnChild, ReportsTheExitCodeOrNoneForASignal) {
    struct Case {
        const char* script;
        const char* end;
    } cases[] = {{"exit 0", "exit 0"}, {"exit 255", "exit 255"}, {"kill -TERM $$", "signal"}};
    for (const auto& c : cases) {
        auto child = spawn_ok(sh(c.script));
        EXPECT_EQ(drain(child.events), std::vector<std::string>{c.end}) << c.script;
    }
}

TEST(SpawnChild, KillEndsTheChildWithoutACode) {
    // sleep 30 would outlast the 10s bound, so the bound can only pass if kill ends the child.
    auto child = spawn_ok(Command{"/usr/bin/sleep", {"30"}, StdioMode::Null, StdioMode::Piped, StdioMode::Piped});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(child.handle.kill().ok());
    EXPECT_EQ(drain(child.events), std::vector<std::string>{"signal"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(SpawnChild, KillingAChildThatEndedSucceeds) {
    auto child = spawn_ok(sh("exit 0"));
    EXPECT_EQ(drain(child.events), std::vector<std::string>{"exit 0"});  // reaped by now
    // The child was already reaped while draining, yet kill must still report success, including
    // when called twice.
    EXPECT_TRUE(child.handle.kill().ok());
    EXPECT_TRUE(child.handle.kill().ok());
}

TEST(SpawnChild, ReleasingTheHandleClosesStdinAndNeverKills) {
    // cat ends only when its stdin closes; the script then goes on by itself.
    auto child = spawn_ok(sh("cat; sleep 0.2; echo after stdin closed; exit 4", StdioMode::Piped));
    { ChildHandle released = std::move(child.handle); }
    EXPECT_EQ(drain(child.events), (std::vector<std::string>{"out:after stdin closed", "exit 4"}));
}

TEST(SpawnChild, ChattyStreamsNeverStallTheChild) {
    // The child writes far more than a pipe holds and then leaves a mark, all
    // before anything is taken from the events: it only finishes if both
    // pipes are drained while nobody consumes.
    TempDir dir;
    const auto mark = dir.path / "done";
    auto child =
        spawn_ok(sh("i=0; while [ $i -lt 10000 ]; do echo \"stdout line $i\"; echo \"stderr line $i\" >&2;"
                    "i=$((i+1)); done; : > '" +
                    mark.string() + "'"));
    // Polls for the mark every 10ms for up to 30s before reading a single event.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(mark)) << "the child stalled";

    int out = 0, err = 0;
    std::optional<ChildEvent> last;
    // Lines of each stream must arrive complete and in order, numbered 0, 1, 2 and so on. ASSERT
    // stops at the first gap or mismatch.
    while (auto event = child.events.next()) {
        if (auto* line = std::get_if<StdoutLine>(&*event)) {
            ASSERT_EQ(line->bytes, "stdout line " + std::to_string(out++));
        } else if (auto* line = std::get_if<StderrLine>(&*event)) {
            ASSERT_EQ(line->bytes, "stderr line " + std::to_string(err++));
        }
        // Only the final event is kept, and it must be the exit.
        last = std::move(event);
    }
    EXPECT_EQ(out, 10000);
    EXPECT_EQ(err, 10000);
    ASSERT_TRUE(last);
    EXPECT_EQ(describe(*last), "exit 0");
}

// The error text is the system message followed by "(os error N)": a missing file gives error 2,
// while a file without the execute bit and a directory both give error 13.
TEST(SpawnChild, FailsWithTheSystemTextWhenTheProgramCannotStart) {
    TempDir dir;
    const auto not_executable = dir.path / "script";
    // The file is written without the execute bit, so starting it is refused even though it holds
    // a valid shebang line.
    std::ofstream(not_executable) << "#!/bin/sh\n";
    struct Case {
        std::string program;
        const char* error;
    } cases[] = {
        {"/nonexistent/program", "No such file or directory (os error 2)"},
        {not_executable.string(), "Permission denied (os error 13)"},
        {dir.path.string(), "Permission denied (os error 13)"},
    };
    for (const auto& c : cases) {
        auto child = spawn_child(Command{c.program, {}, StdioMode::Piped, StdioMode::Piped, StdioMode::Piped});
        ASSERT_FALSE(child.ok()) << c.program;
        EXPECT_EQ(child.error(), c.error) << c.program;
    }
}

TEST(SpawnChild, WiresStdinAsChosen) {
    // This is what the test process's own stdin points to, which the child must see under
    // Inherited.
    const std::string own_stdin = std::filesystem::read_symlink("/proc/self/fd/0").string();
    struct Case {
        StdioMode mode;
        std::string expected_prefix;
    } cases[] = {
        {StdioMode::Null, "/dev/null"},
        {StdioMode::Inherited, own_stdin},
        {StdioMode::Piped, "pipe:"},
    };
    // A pipe reads as "pipe:" plus a varying number, so each case compares only a prefix.
    for (const auto& c : cases) {
        auto child =
            spawn_ok(Command{"/usr/bin/readlink", {"/proc/self/fd/0"}, c.mode, StdioMode::Piped, StdioMode::Piped});
        const auto events = drain(child.events);
        // Exactly one output line and then the exit; anything else means readlink printed more or
        // the events differ.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[0].starts_with("out:" + c.expected_prefix)) << events[0];
        EXPECT_EQ(events[1], "exit 0");
    }
}

// Each case writes to both streams, and a Null stream must produce no line events at all, leaving
// only the exit when both are Null.
TEST(SpawnChild, NullOutputGivesNoEvents) {
    struct Case {
        StdioMode out, err;
        std::vector<std::string> events;
    } cases[] = {
        {StdioMode::Null, StdioMode::Piped, {"err:to stderr", "exit 0"}},
        {StdioMode::Piped, StdioMode::Null, {"out:to stdout", "exit 0"}},
        {StdioMode::Null, StdioMode::Null, {"exit 0"}},
    };
    for (const auto& c : cases) {
        auto child = spawn_ok(
            Command{"/bin/sh", {"-c", "echo to stdout; sleep 0.1; echo to stderr >&2"}, StdioMode::Null, c.out, c.err});
        EXPECT_EQ(drain(child.events), c.events);
    }
}

// A mask line of /proc/self/status ("SigIgn:\t0000000000001000") as bits.
std::uint64_t status_mask(const std::string& event, const std::string& label) {
    EXPECT_TRUE(event.starts_with("out:" + label + ":\t")) << event;
    // Reads the hex digits after the tab as bits, where bit n-1 stands for signal n. For example,
    // "0000000000001000" gives 0x1000, which is bit 12 and so signal 13.
    return std::stoull(event.substr(event.find('\t') + 1), nullptr, 16);
}

TEST(SpawnChild, StartsWithDefaultSignalsAndAnEmptyMask) {
    struct sigaction ignore = {};
    struct sigaction saved = {};
    ignore.sa_handler = SIG_IGN;
    // The parent ignores one signal and blocks another, so a child that inherited either would
    // show a nonzero SigIgn or SigBlk.
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &saved), 0);
    sigset_t usr1, saved_mask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &saved_mask), 0);

    auto child = spawn_ok(Command{"/usr/bin/grep",
                                  {"-E", "^Sig(Blk|Ign):", "/proc/self/status"},
                                  StdioMode::Null,
                                  StdioMode::Piped,
                                  StdioMode::Piped});
    // Both changes are undone before the first ASSERT, which can return early, so a failing case
    // still leaves the process state restored.
    const auto events = drain(child.events);

    ::pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
    ::sigaction(SIGPIPE, &saved, nullptr);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(status_mask(events[0], "SigBlk"), 0u);
    // glibc's posix_spawn leaves its two reserved signals (32 and 33) ignored
    // and offers no way to reset them; every other signal is at its default.
    const std::uint64_t glibc_reserved = (1ull << (32 - 1)) | (1ull << (33 - 1));
    EXPECT_EQ(status_mask(events[1], "SigIgn") & ~glibc_reserved, 0u);
    EXPECT_EQ(events[2], "exit 0");
}

TEST(SpawnChild, PassesNoOtherDescriptor) {
    // Without close-on-exec, as other code in the process might open one; high
    // enough that the child's own start-up does not take the number.
    const int leaky = ::fcntl(STDERR_FILENO, F_DUPFD, 100);
    ASSERT_GE(leaky, 0);
    auto child = spawn_ok(Command{"/usr/bin/test",
                                  {"-e", "/proc/self/fd/" + std::to_string(leaky)},
                                  StdioMode::Null,
                                  StdioMode::Piped,
                                  StdioMode::Piped});
    ::close(leaky);
    // test -e exits with 1 when the path is absent, so "exit 1" means the descriptor did not reach
    // the child.
    EXPECT_EQ(drain(child.events), std::vector<std::string>{"exit 1"});
}

}  // namespace
}  // namespace qa
