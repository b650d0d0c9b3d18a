/*
 * Tests matches_pattern, where '*' stands for any run of characters, and UrlScope, which reads a
 * list of {"url": pattern} objects and allows a URL that matches one of them. The opener's four
 * patterns are checked against accepted links, other schemes and malformed or control-laden text.
 */
#include "shell/url_scope.h"

#include <gtest/gtest.h>

#include "shell/pattern.h"

namespace qa {
namespace {

TEST(MatchesPattern, StarsStandForAnyRun) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"main", "main", true},      {"main", "mainx", false},   {"main", "mai", false},
        {"*", "", true},             {"*", "anything", true},    {"a*", "a", true},
        {"*b", "ab", true},          {"*b", "ba", false},        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXcYb", false},   {"**", "x", true},          {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"https://*", "https://", true},
    };
    // '*' matches any run, including an empty one, and all other characters must match the whole
    // text. The long run of a's is a non-match that must still finish.
    for (const Case& c : cases) EXPECT_EQ(matches_pattern(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

// The four patterns used by the opener; the test dereferences the result without a check.
UrlScope opener_scope() {
    return *UrlScope::from_json(nlohmann::json::parse(
        R"([{"url": "mailto:*"}, {"url": "tel:*"}, {"url": "http://*"}, {"url": "https://*"}])"));
}

TEST(UrlScope, AllowsOnlyTheListedSchemes) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://quellotone.com/docs/", true},
        {"http://localhost:1420/", true},
        {"mailto:help@quellotone.com?subject=Hi there", true},
        {"tel:+4930123456", true},
        {"HTTPS://QUELLOTONE.COM/", true},
        {"MailTo:a@b.c", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"https:/example.com", false},
        {"/usr/bin/xterm", false},
        {"quellotone://localhost/index.html", false},
        {"", false},
        {" https://example.com", false},
        {"https://example.com/\nfile:///etc/passwd", false},
        {"https://example.com/\x7f", false},
    };
    const UrlScope scope = opener_scope();
    // The scheme matches in any case, but "https:/" fails because the pattern needs "//". A space
    // inside a mailto link passes while a leading space does not, and a newline or DEL anywhere
    // refuses the URL.
    for (const Case& c : cases) EXPECT_EQ(scope.allows(c.url), c.allowed) << c.url;
}

TEST(UrlScope, EmptyScopeAllowsNothingAndBadEntriesFail) {
    // A null scope parses to one that allows nothing.
    auto empty = UrlScope::from_json(nullptr);
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->allows("https://example.com/"));
    // The scope must be an array of objects with a string "url", so a lone object, bare strings, a
    // number and another key all fail.
    for (const char* bad : {R"({"url": "https://*"})", R"(["https://*"])", R"([{"url": 1}])", R"([{"path": "*"}])"})
        EXPECT_FALSE(UrlScope::from_json(nlohmann::json::parse(bad)).ok()) << bad;
}

}  // namespace
}  // namespace qa
