/*
 * Tests parse_payload, which turns a content type and a body into either a JSON value or raw
 * Bytes, and reports malformed JSON with a fixed message prefix.
 */
#include "shell/payload.h"

#include <gtest/gtest.h>

namespace qa {
namespace {

TEST(ParsePayload, RefusesBodiesThatAreNotJson) {
    // Rejected bodies include an invalid UTF-8 byte, a lone surrogate escape, a number beyond the
    // double range, a truncated document and trailing text.
    for (std::string body : {std::string("\"\xff\""), std::string(R"({"path":"\ud800"})"),
                             std::string(R"({"n":1e400})"), std::string(R"({"path":)"), std::string("{} x")}) {
        auto r = parse_payload("application/json", body);
        ASSERT_FALSE(r.ok()) << body;
        EXPECT_TRUE(r.error().starts_with("the call's arguments are not valid JSON: ")) << r.error();
    }
}

TEST(ParsePayload, TakesJsonBytesAndEmptyBodies) {
    auto json = parse_payload("application/json", R"({"path":"a","path":"b"})");
    ASSERT_TRUE(json.ok());
    EXPECT_EQ(std::get<nlohmann::json>(*json).at("path"), "b") << "a repeated key keeps its last value";

    auto bytes = parse_payload("application/octet-stream", std::string("\0\xff", 2));
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(std::get<Bytes>(*bytes), (Bytes{0, 0xff}));

    // An empty JSON body gives an empty object rather than an error.
    auto empty = parse_payload("application/json", "");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(std::get<nlohmann::json>(*empty), nlohmann::json::object());
}

}  // namespace
}  // namespace qa
