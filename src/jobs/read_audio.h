// Reading an audio file whole, for playback from memory in the page.
#pragma once

#include <cstdint>
#include <string>

#include "shell/call.h"
#include "shell/result.h"

namespace qa {

inline constexpr std::uint64_t READ_AUDIO_LIMIT = 314'572'800;  // 300 MiB

// The file's bytes, at most limit of them. The file is opened once and must be
// a regular file then, and no more than limit + 1 bytes are ever read, so a
// link to a device, a FIFO or a file that grows cannot exhaust memory or hang.
Result<Bytes> read_audio_file(const std::string& path, std::uint64_t limit = READ_AUDIO_LIMIT);

// The command: answers the file's bytes or a message; runs as a task.
void read_audio(Invoke& call);

}  // namespace qa
