// Cuts a byte stream that arrives in chunks into lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qa {

class LineSplitter {
public:
    // Calls emit(std::string) for every line the chunk completes: the bytes up
    // to a '\n', without it and without a '\r' directly before it (also when the
    // '\r' came at the end of the previous chunk).
    template <class Emit>
    void feed(std::string_view chunk, Emit&& emit) {
        for (std::size_t nl; (nl = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(nl + 1)) {
            partial_.append(chunk.substr(0, nl));
            if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
            emit(std::move(partial_));
            partial_.clear();
        }
        partial_.append(chunk);
    }

    // At the end of the stream: the last line when it had no newline.
    std::optional<std::string> finish() {
        if (partial_.empty()) return std::nullopt;
        std::string last = std::move(partial_);
        partial_.clear();
        return last;
    }

private:
    std::string partial_;
};

}  // namespace qa
