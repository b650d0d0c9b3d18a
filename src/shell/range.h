// The Range header of a request for a file of known size, so media elements
// can seek: a single byte range, or the whole file when there is no usable
// header (a server may ignore a Range it does not take).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qa {

struct ByteRange {
    std::uint64_t start = 0, length = 0;
};

struct RangeRequest {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    ByteRange range;  // for Part
};

// "bytes=a-b", "bytes=a-" or "bytes=-n"; an empty, malformed or multi-range
// header asks for the whole file.
RangeRequest parse_range(std::string_view header, std::uint64_t size);

// The Content-Range value of a part: "bytes a-b/size".
std::string content_range(ByteRange range, std::uint64_t size);
// The Content-Range value of a refusal: "bytes */size".
std::string unsatisfied_range(std::uint64_t size);

}  // namespace qa
