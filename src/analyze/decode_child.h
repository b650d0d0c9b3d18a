// The decoder as a child process: its standard output read as raw bytes, its
// error output collected on the same thread while it runs, its standard input
// this process's own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/process/raw_spawn.h"
#include "shell/result.h"

namespace qa {

class DecodeChild {
public:
    // Starts the program (a path, no PATH search) with default signal
    // dispositions, an empty signal mask and no descriptor of this process
    // besides its standard streams. Fails with the system's error text.
    static Result<DecodeChild> start(const std::string& program, const std::vector<std::string>& args);

    DecodeChild(DecodeChild&&) noexcept = default;
    DecodeChild& operator=(DecodeChild&&) = delete;
    // A child that was not waited for is killed and reaped, so a failed
    // analysis leaves nothing running.
    ~DecodeChild();

    // Up to buffer.size() bytes of the child's output, 0 at its end; after a
    // read that returned less than asked, it first waits a millisecond so
    // that the child's small writes gather. Error output that arrives
    // meanwhile is collected, so a child that fills its error pipe never
    // stalls. Fails with the system's error text.
    Result<std::size_t> read(std::span<std::byte> buffer);

    // Collects the rest of the error output and reaps the child: its exit
    // code, none when a signal ended it. Fails with the system's error text.
    Result<std::optional<int>> wait();

    // Raw bytes, as the child wrote them.
    const std::string& error_output() const { return error_output_; }

private:
    DecodeChild(OwnedFd pidfd, OwnedFd out, OwnedFd err);
    void collect_error_output();
    void let_output_gather();

    OwnedFd pidfd_, out_, err_;
    bool reaped_ = false;
    bool pause_before_read_ = false;
    std::string error_output_;
};

}  // namespace qa
