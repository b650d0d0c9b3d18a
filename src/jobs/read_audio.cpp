/*
 * Reads a whole regular file into memory under a size cap and serves it as the read_audio command,
 * which checks the path argument and the audio type, then reads on a blocking worker and answers
 * the bytes or the message.
 */
#include "jobs/read_audio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/runtime.h"
#include "shell/args.h"
#include "shell/os_error.h"
#include "tools/audio_file.h"

namespace qa {

namespace {

// Closes the descriptor on every return path of read_audio_file, each early failure included.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

Failure cannot_read(int err) { return fail("Cannot read file: " + os_error_text(err)); }

constexpr const char* TOO_BIG = "Too big to load at once";

}  // namespace

Result<Bytes> read_audio_file(const std::string& path, std::uint64_t limit) {
    // A NUL would cut c_str() short and open a different path, so such a path is refused as
    // invalid.
    if (path.find('\0') != std::string::npos) return cannot_read(EINVAL);
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return cannot_read(errno);
    struct stat st;
    if (::fstat(file.fd, &st) != 0) return cannot_read(errno);
    if (S_ISDIR(st.st_mode)) return cannot_read(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail("Cannot read file: not a regular file");
    // The type and size tests use fstat on the descriptor already open, so the file checked is the
    // very file read.
    if (static_cast<std::uint64_t>(st.st_size) > limit) return fail(TOO_BIG);
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);

    Bytes out;
    // One spare byte: a file still at st_size ends with a zero read and no growth, while a grown
    // file fills the buffer and reaches the check below.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    while (true) {
        if (got == out.size()) {
            if (got > limit) return fail(TOO_BIG);  // the file grew past the limit
            // Growth stops at limit + 1. With limit 100 and st_size 10, the buffer is 11 bytes,
            // then min(101, 4118) = 101; filling that means got > limit.
            out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, out.size() * 2 + 4096)));
        }
        ssize_t n = ::read(file.fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return cannot_read(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit) return fail(TOO_BIG);
    out.resize(got);
    return out;
}

namespace {

asio::awaitable<void> read_audio_task(Invoke call) {
    auto path = arg_string(call, "path");
    if (!path) co_return call.answer.error(path.error());
    if (!is_audio_file(*path)) co_return call.answer.error("Not an audio file");
    auto bytes = co_await on_blocking([&path] { return read_audio_file(*path); });
    if (!bytes) co_return call.answer.error(bytes.error());
    call.answer.bytes(std::move(*bytes));
}

}  // namespace

void read_audio(Invoke& call) { spawn_task(read_audio_task(std::move(call))); }

}  // namespace qa
