/*
 * Tests text helpers for JSON values and numbers. compact_json prints without spaces and escapes
 * only what JSON requires, and lossy_utf8 replaces each malformed UTF-8 sequence. found_value_text
 * describes a value by its kind, while shortest_positional and shortest_positional_point print
 * doubles without an exponent.
 */
#include "shell/json_text.h"

#include <gtest/gtest.h>

#include "shell/number_text.h"

namespace qa {
namespace {

TEST(CompactJson, EscapesOnlyQuoteBackslashAndControls) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\Music\\a.wav", R"("C:\\Music\\a.wav")"},
        {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("nul\0", 4), R"("nul\u0000")"},
        {"slash/ and \x7f and é 日本", "\"slash/ and \x7f and é 日本\""},
        {"\xff" "bad", "\"\xEF\xBF\xBD" "bad\""},
    };
    for (const auto& c : cases) EXPECT_EQ(compact_json(nlohmann::json(c.in)), c.out) << c.in;
}

TEST(CompactJson, KeepsDeclaredFieldOrderWithoutSpaces) {
    // ordered_json keeps insertion order, so keys print in the order they were assigned rather
    // than sorted.
    ordered_json v;
    v["deep_filter"] = true;
    v["ffmpeg"] = nullptr;
    v["list"] = {1, 2.5, "x"};
    EXPECT_EQ(compact_json(v), R"({"deep_filter":true,"ffmpeg":null,"list":[1,2.5,"x"]})");
}

// A truncated sequence, an encoded surrogate, an overlong form and a lone continuation byte each
// become one replacement, and the bytes around them are kept.
TEST(LossyUtf8, ReplacesEachBadSequence) {
    EXPECT_EQ(lossy_utf8("ok é"), "ok é");
    EXPECT_EQ(lossy_utf8("a\xC3"), "a\xEF\xBF\xBD");                  // truncated
    EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD");           // encoded surrogate
    EXPECT_EQ(lossy_utf8("\xC0\xAF"), "\xEF\xBF\xBD");               // overlong
    EXPECT_EQ(lossy_utf8("x\x80y"), "x\xEF\xBF\xBDy");
}

TEST(FoundValueText, NamesEachJsonKind) {
    struct Case {
        const char* json;
        const char* text;
    } cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"3", "integer `3`"},
        {"-1", "integer `-1`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"50.0", "floating point `50.0`"},
        {"1e2", "floating point `100.0`"},
        {"0.1", "floating point `0.1`"},
        {"-2.5", "floating point `-2.5`"},
        {R"("a\"b\\c\nd")", R"(string "a\"b\\c\nd")"},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    // Integers keep every digit, up to the unsigned 64-bit maximum. Floating values always show a
    // point, so 1e2 prints as 100.0. Strings are shown quoted with JSON escapes, while arrays and
    // objects are named only by their kind.
    for (const auto& c : cases) EXPECT_EQ(found_value_text(nlohmann::json::parse(c.json)), c.text) << c.json;
}

TEST(ShortestPositional, NeverUsesAnExponent) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {12.5, "12.5"},
        {30.0, "30"},
        {0.1, "0.1"},
        {1e-7, "0.0000001"},
        {123456.789, "123456.789"},
        {1e21, "1000000000000000000000"},
        {1e23, "100000000000000000000000"},
        {-16.0, "-16"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    // Prints the shortest digits that read back as the same double, padded with zeros instead of
    // using an exponent. Negative zero keeps its sign.
    for (const auto& c : cases) EXPECT_EQ(shortest_positional(c.v), c.text);
    // The smallest positive double needs 323 zeros after the point before its single digit.
    EXPECT_EQ(shortest_positional(5e-324), "0." + std::string(323, '0') + "5");
    // The _point form adds ".0" to whole values, so 50.0 stays "50.0".
    EXPECT_EQ(shortest_positional_point(50.0), "50.0");
    EXPECT_EQ(shortest_positional_point(1.5), "1.5");
}

}  // namespace
}  // namespace qa
