/*
 * Tests Permissions, built by from_table from a "permissions" map of named command lists and a
 * "capabilities" list that grants names to window patterns. allows takes a
 * "plugin:<name>|<command>" key, a window label and whether the page is one of the app's own, and
 * scope returns a plugin's scope JSON or null. The shipped table is checked against the calls the
 * page makes and the calls it must not reach, and small inline tables pin down pattern matching
 * and load errors.
 */
#include "shell/permissions.h"

#include <gtest/gtest.h>

#include "lib/config_data.h"
#include "shell/url_scope.h"

namespace qa {
namespace {

const Permissions& shipped() {
    // Parsed once, on first use, and shared by every test.
    static const Permissions p = *Permissions::from_table(nlohmann::json::parse(permissions_json()));
    return p;
}

TEST(ShippedPermissions, GrantTheWindowsCallsAndNothingThatChangesIt) {
    struct Case {
        const char* key;
        bool granted;
    } cases[] = {
        // What the page calls.
        {"plugin:app|version", true},
        {"plugin:event|listen", true},
        {"plugin:event|unlisten", true},
        {"plugin:window|set_theme", true},
        {"plugin:dialog|open", true},
        {"plugin:opener|open_url", true},
        {"plugin:opener|reveal_item_in_dir", true},
        {"plugin:updater|check", true},
        {"plugin:updater|download_and_install", true},
        {"plugin:process|restart", true},
        {"plugin:window|theme", true},
        // Programs, ending the app, changing windows and views, local paths.
        {"plugin:shell|spawn", false},
        {"plugin:shell|execute", false},
        {"plugin:shell|kill", false},
        {"plugin:shell|stdin_write", false},
        {"plugin:process|exit", false},
        {"plugin:window|set_size", false},
        {"plugin:window|close", false},
        {"plugin:window|hide", false},
        {"plugin:window|set_position", false},
        {"plugin:window|create", false},
        {"plugin:webview|create_webview", false},
        {"plugin:webview|clear_all_browsing_data", false},
        {"plugin:opener|open_path", false},
        // Keys are exact.
        {"plugin:app|Version", false},
        {"plugin:app|version ", false},
        {"plugin:app|", false},
        {"run_job", false},
    };
    // Every case uses the main window on its own page, so only the key decides the result, and it
    // must match exactly, with no case folding or trimming.
    for (const Case& c : cases) EXPECT_EQ(shipped().allows(c.key, "main", true), c.granted) << c.key;
}

TEST(ShippedPermissions, HoldOnlyForTheMainWindowsOwnPages) {
    EXPECT_TRUE(shipped().allows("plugin:app|version", "main", true));
    EXPECT_FALSE(shipped().allows("plugin:app|version", "main", false));
    EXPECT_FALSE(shipped().allows("plugin:app|version", "other", true));
    // Window labels are matched whole, so "main2" is not covered by "main".
    EXPECT_FALSE(shipped().allows("plugin:app|version", "main2", true));
}

TEST(ShippedPermissions, ScopeTheOpenerToWebMailAndPhoneLinks) {
    // The opener's scope is JSON that UrlScope must accept; the dialog plugin has no scope, so it
    // reads as null.
    auto scope = UrlScope::from_json(shipped().scope("opener"));
    ASSERT_TRUE(scope.ok()) << scope.error();
    EXPECT_TRUE(scope->allows("https://quellotone.com/docs/"));
    EXPECT_FALSE(scope->allows("file:///etc/passwd"));
    EXPECT_TRUE(shipped().scope("dialog").is_null());
}

// A name such as "window:theme" contributes "plugin:window|<command>" for each command it lists. A
// capability covers the windows its patterns match, and when appPagesOnly is true it also requires
// the third argument to allows to be true.
TEST(PermissionTable, ResolvesWindowPatternsAndPageOrigins) {
    auto p = Permissions::from_table(nlohmann::json::parse(R"({
      "permissions": {"app:default": ["version"], "window:theme": ["set_theme", "theme"]},
      "capabilities": [
        {"windows": ["tool-*"], "appPagesOnly": true, "permissions": ["app:default"]},
        {"windows": ["*"], "appPagesOnly": false, "permissions": ["window:theme"]}
      ]
    })"));
    ASSERT_TRUE(p.ok()) << p.error();
    // "tool-*" matches tool-1 but not main, while the "*" capability grants theme to any window
    // from any page.
    EXPECT_TRUE(p->allows("plugin:app|version", "tool-1", true));
    EXPECT_FALSE(p->allows("plugin:app|version", "tool-1", false));
    EXPECT_FALSE(p->allows("plugin:app|version", "main", true));
    EXPECT_TRUE(p->allows("plugin:window|theme", "main", false));
    EXPECT_TRUE(p->scope("opener").is_null());
}

TEST(PermissionTable, RefusesUndefinedOrMalformedEntries) {
    // Refused in turn are an undefined name, a defined name with no plugin prefix, windows that
    // are not an array, a missing appPagesOnly and a permission that is not a string.
    const char* capabilities[] = {
        R"([{"windows": ["main"], "appPagesOnly": true, "permissions": ["app:undefined"]}])",
        R"([{"windows": ["main"], "appPagesOnly": true, "permissions": ["default"]}])",
        R"([{"windows": "main", "appPagesOnly": true, "permissions": ["app:default"]}])",
        R"([{"windows": ["main"], "permissions": ["app:default"]}])",
        R"([{"windows": ["main"], "appPagesOnly": true, "permissions": [1]}])",
    };
    for (const char* c : capabilities) {
        auto table = nlohmann::json::parse(R"({"permissions": {"app:default": ["version"], "default": ["version"]}})");
        table["capabilities"] = nlohmann::json::parse(c);
        EXPECT_FALSE(Permissions::from_table(table).ok()) << c;
    }
    // A table with no "permissions" map is refused even when it lists no capabilities.
    EXPECT_FALSE(Permissions::from_table(nlohmann::json::parse(R"({"capabilities": []})")).ok());
}

}  // namespace
}  // namespace qa
