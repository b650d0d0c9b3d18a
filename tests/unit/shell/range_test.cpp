/*
 * Tests parse_range, which reads one Range header against a file size and gives a whole-file,
 * unsatisfiable or partial result, and the Content-Range text builders.
 */
#include "shell/range.h"

#include <gtest/gtest.h>

namespace qa {
namespace {

TEST(ParseRange, ReadsOneByteRangeOfAFile) {
    using K = RangeRequest::Kind;
    struct Case {
        const char* header;
        std::uint64_t size;
        K kind;
        std::uint64_t start, length;
    } cases[] = {
        {"bytes=0-9", 100, K::Part, 0, 10},
        {"bytes=10-", 100, K::Part, 10, 90},
        {"bytes=0-", 100, K::Part, 0, 100},
        {"bytes=-10", 100, K::Part, 90, 10},
        {"bytes=-500", 100, K::Part, 0, 100},
        {"bytes=90-500", 100, K::Part, 90, 10},
        {"bytes=99-99", 100, K::Part, 99, 1},
        {"Bytes = 5 - 6 ", 100, K::Part, 5, 2},
        {"bytes=100-", 100, K::Unsatisfiable, 0, 0},
        {"bytes=100-200", 100, K::Unsatisfiable, 0, 0},
        {"bytes=-0", 100, K::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, K::Unsatisfiable, 0, 0},
        {"bytes=-5", 0, K::Unsatisfiable, 0, 0},
        // Nothing usable: the whole file.
        {"", 100, K::Whole, 0, 0},
        {"bytes=9-0", 100, K::Whole, 0, 0},
        {"bytes=0-1,5-6", 100, K::Whole, 0, 0},
        {"items=0-9", 100, K::Whole, 0, 0},
        {"bytes=a-9", 100, K::Whole, 0, 0},
        {"bytes=-", 100, K::Whole, 0, 0},
        {"bytes=+1-5", 100, K::Whole, 0, 0},
        {"bytes 0-9", 100, K::Whole, 0, 0},
        {"bytes=99999999999999999999-", 100, K::Whole, 0, 0},
    };
    // For "bytes=90-500" with size 100, the end is clamped to 99, so length is 99 - 90 + 1 = 10.
    // For "bytes=-10" the start is 100 - 10 = 90. A start at or past the size, "-0" or an empty
    // file is unsatisfiable, while malformed, reversed, multiple, other-unit, signed or
    // overflowing ranges fall back to the whole file.
    for (const Case& c : cases) {
        RangeRequest r = parse_range(c.header, c.size);
        EXPECT_EQ(r.kind, c.kind) << c.header;
        // start and length are only checked for Part; the other kinds carry no range to check.
        if (c.kind == K::Part) {
            EXPECT_EQ(r.range.start, c.start) << c.header;
            EXPECT_EQ(r.range.length, c.length) << c.header;
        }
    }
}

TEST(ContentRange, NamesTheLastByteAndTheSize) {
    // The last byte is start + length - 1, so {0, 10} prints 0-9; the 5,000,000,000 case needs
    // more than 32 bits.
    EXPECT_EQ(content_range({0, 10}, 100), "bytes 0-9/100");
    EXPECT_EQ(content_range({99, 1}, 100), "bytes 99-99/100");
    EXPECT_EQ(content_range({0, 5'000'000'000}, 5'000'000'000), "bytes 0-4999999999/5000000000");
    EXPECT_EQ(unsatisfied_range(100), "bytes */100");
}

}  // namespace
}  // namespace qa
