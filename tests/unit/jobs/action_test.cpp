/*
 * Unit tests for reading an Action from JSON. The input is either an object tagged by "kind", or
 * an array with the kind first and the fields after in their order. The tests fix the exact error
 * text for each kind of bad input. They also cover read_action_arg, which reads one key of a
 * call's payload and prefixes any error with that key and the command.
 */
#include "jobs/action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qa {
namespace {

using nlohmann::json;

// Only the command and payload vary; the answer is empty and the app is null.
Invoke call_with(std::string command, Payload payload) {
    return Invoke{std::move(command), std::move(payload), {}, nullptr};
}

// strength takes the full u8 range 0..255. A null optional reads as absent while an empty string
// stays a value, and split points keep their order, duplicates and negatives.
TEST(ActionReader, AcceptsEveryVariantInBothForms) {
    struct Case {
        const char* json;
        Action expected;
    };
    // 9007199254740993 is 2^53 + 1, which no double holds, so it rounds to 2^53. The negative
    // 20-digit integer likewise becomes -2^64.
    const Case cases[] = {
        {R"({"kind":"denoise","strength":100})", Denoise{100}},
        {R"({"kind":"denoise","strength":0})", Denoise{0}},
        {R"({"kind":"denoise","strength":255})", Denoise{255}},
        {R"({"kind":"convert","format":"mp3"})", Convert{"mp3", std::nullopt}},
        {R"({"kind":"convert","format":"mp3","bitrate":"192k"})", Convert{"mp3", "192k"}},
        {R"({"kind":"convert","format":"mp3","bitrate":null})", Convert{"mp3", std::nullopt}},
        {R"({"kind":"convert","format":"","bitrate":""})", Convert{"", ""}},
        {R"({"kind":"cut","start":5})", Cut{5.0, std::nullopt}},
        {R"({"kind":"cut","start":5,"end":null})", Cut{5.0, std::nullopt}},
        {R"({"kind":"cut","start":12.5,"end":20})", Cut{12.5, 20.0}},
        // An integer becomes the nearest double.
        {R"({"kind":"cut","start":9007199254740993})", Cut{9007199254740992.0, std::nullopt}},
        {R"({"kind":"cut","start":-18446744073709551615})", Cut{-18446744073709551615.0, std::nullopt}},
        {R"({"kind":"split","points":[]})", Split{{}}},
        {R"({"kind":"split","points":[30,61.25,-1,30]})", Split{{30, 61.25, -1, 30}}},
        {R"({"kind":"enhance","target_lufs":-16})", Enhance{-16.0}},
        // Members the variant does not use are ignored, other variants' fields too.
        {R"({"kind":"enhance","target_lufs":-16,"strength":5,"extra":true})", Enhance{-16.0}},
        {R"({"kind":"convert","format":"ogg","start":"x","points":5,"end":[]})", Convert{"ogg", std::nullopt}},
        {R"(["denoise",7])", Denoise{7}},
        {R"(["convert","ogg","96k"])", Convert{"ogg", "96k"}},
        {R"(["convert","ogg",null])", Convert{"ogg", std::nullopt}},
        {R"(["cut",1.5,null])", Cut{1.5, std::nullopt}},
        {R"(["cut",1.5,3])", Cut{1.5, 3.0}},
        {R"(["split",[1,2]])", Split{{1, 2}}},
        {R"(["enhance",-14.5])", Enhance{-14.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto action = deserialize_action(json::parse(c.json));
        ASSERT_TRUE(action.ok()) << action.error();
        EXPECT_EQ(*action, c.expected);
    }
}

// Errors come in a fixed order. First the top-level type. Then the tag: missing, of the wrong
// type, or not exactly one of the five names, with case and spaces counted. Then field values,
// then missing fields. An integral float is still refused as u8, and 1e2 is quoted as 100.0.
TEST(ActionReader, RefusesMalformedValuesWithExactMessages) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Array lengths count the elements after the tag. ["convert","mp3"] has 1 where 2 are needed,
    // and ["split",[1,2],3] has 2 where 1 is allowed. The wording is singular for one element.
    const Case cases[] = {
        {"null", "invalid type: null, expected internally tagged enum Action"},
        {R"("cut")", R"(invalid type: string "cut", expected internally tagged enum Action)"},
        {"5", "invalid type: integer `5`, expected internally tagged enum Action"},
        {"true", "invalid type: boolean `true`, expected internally tagged enum Action"},

        {"{}", "missing field `kind`"},
        {R"({"strength":50})", "missing field `kind`"},
        {R"({"kind":null})", "invalid type: null, expected variant identifier"},
        {R"({"kind":1})", "invalid type: integer `1`, expected variant identifier"},
        {R"({"kind":"Denoise","strength":50})",
         "unknown variant `Denoise`, expected one of `denoise`, `convert`, `cut`, `split`, `enhance`"},
        {R"({"kind":" cut"})", "unknown variant ` cut`, expected one of `denoise`, `convert`, `cut`, `split`, `enhance`"},
        // The tag is read before any field, even one whose key sorts first.
        {R"({"bitrate":5,"kind":"nope"})",
         "unknown variant `nope`, expected one of `denoise`, `convert`, `cut`, `split`, `enhance`"},

        {R"({"kind":"denoise","strength":300})", "invalid value: integer `300`, expected u8"},
        {R"({"kind":"denoise","strength":256})", "invalid value: integer `256`, expected u8"},
        {R"({"kind":"denoise","strength":-1})", "invalid value: integer `-1`, expected u8"},
        {R"({"kind":"denoise","strength":50.0})", "invalid type: floating point `50.0`, expected u8"},
        {R"({"kind":"denoise","strength":1e2})", "invalid type: floating point `100.0`, expected u8"},
        {R"({"kind":"denoise","strength":"50"})", R"(invalid type: string "50", expected u8)"},
        {R"({"kind":"denoise","strength":null})", "invalid type: null, expected u8"},

        {R"({"kind":"denoise"})", "missing field `strength`"},
        {R"({"kind":"convert","bitrate":"1k"})", "missing field `format`"},
        {R"({"kind":"cut","end":3})", "missing field `start`"},
        {R"({"kind":"split"})", "missing field `points`"},
        {R"({"kind":"enhance","strength":5})", "missing field `target_lufs`"},

        {R"({"kind":"cut","start":null})", "invalid type: null, expected f64"},
        {R"({"kind":"cut","start":5,"end":"6"})", R"(invalid type: string "6", expected f64)"},
        {R"({"kind":"enhance","target_lufs":[1]})", "invalid type: sequence, expected f64"},
        {R"({"kind":"convert","format":3})", "invalid type: integer `3`, expected a string"},
        {R"({"kind":"convert","format":"mp3","bitrate":192})", "invalid type: integer `192`, expected a string"},
        {R"({"kind":"split","points":[1,true]})", "invalid type: boolean `true`, expected f64"},
        {R"({"kind":"split","points":5})", "invalid type: integer `5`, expected a sequence"},
        {R"({"kind":"split","points":{"a":1}})", "invalid type: map, expected a sequence"},
        // A wrong value comes before a missing field, and the first key in byte
        // order is reported: "bitrate" < "format", "end" < "start".
        {R"({"kind":"convert","bitrate":5})", "invalid type: integer `5`, expected a string"},
        {R"({"kind":"convert","format":3,"bitrate":5})", "invalid type: integer `5`, expected a string"},
        {R"({"kind":"cut","start":"a","end":"b"})", R"(invalid type: string "b", expected f64)"},

        {"[]", "missing field `kind`"},
        {"[null]", "invalid type: null, expected variant identifier"},
        {R"(["Cut",1])", "unknown variant `Cut`, expected one of `denoise`, `convert`, `cut`, `split`, `enhance`"},
        {R"(["denoise"])", "invalid length 0, expected struct variant Action::Denoise with 1 element"},
        {R"(["convert","mp3"])", "invalid length 1, expected struct variant Action::Convert with 2 elements"},
        {R"(["cut"])", "invalid length 0, expected struct variant Action::Cut with 2 elements"},
        {R"(["cut",1.5])", "invalid length 1, expected struct variant Action::Cut with 2 elements"},
        {R"(["split"])", "invalid length 0, expected struct variant Action::Split with 1 element"},
        {R"(["enhance"])", "invalid length 0, expected struct variant Action::Enhance with 1 element"},
        {R"(["split",[1,2],3])", "invalid length 2, expected 1 element in sequence"},
        {R"(["cut",1,2,3])", "invalid length 3, expected 2 elements in sequence"},
        {R"(["convert","mp3",null,null,null])", "invalid length 4, expected 2 elements in sequence"},
        // A bad field is reported before surplus elements.
        {R"(["denoise",256,1])", "invalid value: integer `256`, expected u8"},
        {R"(["cut",1,"x"])", R"(invalid type: string "x", expected f64)"},
    };
    // ASSERT_FALSE stops at the first input that reads successfully, so later message checks never
    // see a value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto action = deserialize_action(json::parse(c.json));
        ASSERT_FALSE(action.ok());
        EXPECT_EQ(action.error(), c.message);
    }
}

// Names must match exactly; a trailing space gives the same unknown-variant message as
// deserialize_action.
TEST(ActionReader, KindNamesTheVariant) {
    EXPECT_EQ(*read_action_kind("denoise"), ActionKind::Denoise);
    EXPECT_EQ(*read_action_kind("convert"), ActionKind::Convert);
    EXPECT_EQ(*read_action_kind("cut"), ActionKind::Cut);
    EXPECT_EQ(*read_action_kind("split"), ActionKind::Split);
    EXPECT_EQ(*read_action_kind("enhance"), ActionKind::Enhance);
    EXPECT_EQ(read_action_kind("split ").error(),
              "unknown variant `split `, expected one of `denoise`, `convert`, `cut`, `split`, `enhance`");
}

// Each message is "invalid args `<key>` for command `<command>`: " followed by the inner error. A
// missing key and a non-object payload share one inner message, while a bytes payload gets its
// own.
TEST(ActionReader, ArgumentFailuresCarryTheBridgePrefix) {
    struct Case {
        const char* label;
        Payload payload;
        const char* message;
    };
    const Case cases[] = {
        {"strength out of range", json::parse(R"({"id":"j","action":{"kind":"denoise","strength":300}})"),
         "invalid args `action` for command `run_job`: invalid value: integer `300`, expected u8"},
        {"null action", json::parse(R"({"action":null})"),
         "invalid args `action` for command `run_job`: invalid type: null, expected internally tagged enum Action"},
        {"absent action", json::parse(R"({"input":"a.wav"})"),
         "invalid args `action` for command `run_job`: command run_job missing required key action"},
        {"payload not an object", json::parse(R"([{"kind":"cut","start":1}])"),
         "invalid args `action` for command `run_job`: command run_job missing required key action"},
        {"bytes payload", Bytes{1, 2, 3},
         "invalid args `action` for command `run_job`: command run_job expected a value for key action but the "
         "IPC call used a bytes payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto action = read_action_arg(call_with("run_job", c.payload), "action");
        ASSERT_FALSE(action.ok());
        EXPECT_EQ(action.error(), c.message);
    }
}

// Both names in the prefix follow the call, and an empty object under the key reports the missing
// tag.
TEST(ActionReader, ArgumentPrefixNamesKeyThenCommand) {
    auto action = read_action_arg(call_with("other", json::parse(R"({"tool":{}})")), "tool");
    ASSERT_FALSE(action.ok());
    EXPECT_EQ(action.error(), "invalid args `tool` for command `other`: missing field `kind`");
}

// A valid object under the key gives the action with its optional end set.
TEST(ActionReader, ArgumentReadsTheAction) {
    auto action = read_action_arg(call_with("run_job", json::parse(R"({"action":{"kind":"cut","start":12.5,"end":20}})")),
                                  "action");
    ASSERT_TRUE(action.ok()) << action.error();
    EXPECT_EQ(*action, Action(Cut{12.5, 20.0}));
}

}  // namespace
}  // namespace qa
