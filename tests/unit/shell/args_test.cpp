/*
 * Tests arg_string and arg_string_list. Both read a named argument from a call's payload and, on
 * failure, return the bridge's error text: "invalid args `key` for command `name`: " followed by
 * the reason. The reason names a bytes payload, a missing key, or the JSON type found where a
 * string or sequence was expected.
 */
#include "shell/args.h"

#include <gtest/gtest.h>

#include "fake_app.h"

namespace qa {
namespace {

using testing::TestCall;

Payload json(const char* text) { return nlohmann::json::parse(text); }

TEST(ArgString, ReportsEachFailureWithTheBridgeText) {
    // A payload that is an array or null reports the key as missing, just as an empty object does,
    // while a null value under the key reports its type.
    struct Case {
        Payload payload;
        const char* error;
    } cases[] = {
        {Bytes{1, 2, 3},
         "invalid args `path` for command `read_audio`: command read_audio expected a value for key path but the "
         "IPC call used a bytes payload"},
        {json("{}"), "invalid args `path` for command `read_audio`: command read_audio missing required key path"},
        {json("[\"a\"]"), "invalid args `path` for command `read_audio`: command read_audio missing required key path"},
        {json("null"), "invalid args `path` for command `read_audio`: command read_audio missing required key path"},
        {json(R"({"path":null})"), "invalid args `path` for command `read_audio`: invalid type: null, expected a string"},
        {json(R"({"path":3})"),
         "invalid args `path` for command `read_audio`: invalid type: integer `3`, expected a string"},
        {json(R"({"path":1.5})"),
         "invalid args `path` for command `read_audio`: invalid type: floating point `1.5`, expected a string"},
        {json(R"({"path":false})"),
         "invalid args `path` for command `read_audio`: invalid type: boolean `false`, expected a string"},
        {json(R"({"path":["a"]})"), "invalid args `path` for command `read_audio`: invalid type: sequence, expected a string"},
        {json(R"({"path":{"a":1}})"), "invalid args `path` for command `read_audio`: invalid type: map, expected a string"},
    };
    for (auto& c : cases) {
        TestCall t("read_audio", c.payload);
        auto r = arg_string(t.call, "path");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(ArgString, CopiesTheValueAndIgnoresExtraMembers) {
    TestCall t("read_audio", json(R"({"path":"/a/b.wav","extra":1})"));
    auto r = arg_string(t.call, "path");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, "/a/b.wav");
}

// The value must first be a sequence and then each element a string, in order, so [null,2] reports
// the null; duplicates are kept as given.
TEST(ArgStringList, ChecksTheListThenEachElement) {
    struct Case {
        const char* payload;
        const char* error;
    } cases[] = {
        {R"({"paths":"a"})",
         "invalid args `paths` for command `files_exist`: invalid type: string \"a\", expected a sequence"},
        {R"({"paths":["a",2]})",
         "invalid args `paths` for command `files_exist`: invalid type: integer `2`, expected a string"},
        {R"({"paths":[null,2]})", "invalid args `paths` for command `files_exist`: invalid type: null, expected a string"},
    };
    for (auto& c : cases) {
        TestCall t("files_exist", json(c.payload));
        auto r = arg_string_list(t.call, "paths");
        ASSERT_FALSE(r.ok()) << c.payload;
        EXPECT_EQ(r.error(), c.error);
    }
    TestCall ok("files_exist", json(R"({"paths":["a","a"]})"));
    auto r = arg_string_list(ok.call, "paths");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, (std::vector<std::string>{"a", "a"}));
}

}  // namespace
}  // namespace qa
