/*
 * Checks the Context that build_app_context builds from an empty input: product name and
 * identifier, a single main window with its size and minimum size, package version and
 * description, an icon buffer of 4096 bytes, and the updater plugin's settings. Also checks that
 * parse_semver accepts only strict major.minor.patch versions, with an optional pre-release and
 * build.
 */
#include "lib/app_context.h"

#include <gtest/gtest.h>

#include "lib/semver.h"

namespace qa {
namespace {

TEST(AppContext, CarriesTheConfiguredWindowAndPackage) {
    Context ctx = build_app_context({});
    EXPECT_EQ(ctx.product_name, "Quellotone Audio");
    EXPECT_EQ(ctx.identifier, "com.quellotone.audio");
    ASSERT_EQ(ctx.windows.size(), 1u);
    const WindowConfig& w = ctx.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Quellotone Audio");
    EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(900, 640));
    EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(720, 520));
    EXPECT_EQ(ctx.package.version.text(), "1.1.0");
    EXPECT_EQ(ctx.package.version.minor, 1u);
    EXPECT_EQ(ctx.package.description, "Simple audio toolkit with on device noise reduction");
    EXPECT_EQ(ctx.icon.rgba.size(), 4096u);
}

TEST(AppContext, GivesTheUpdaterItsSettings) {
    Context ctx = build_app_context({});
    const nlohmann::json& u = ctx.plugin_settings.at("updater");
    EXPECT_EQ(u.at("endpoints").size(), 1u);
    EXPECT_TRUE(u.at("endpoints")[0].get<std::string>().ends_with(
        "/quellotone-audio/releases/latest/download/latest.json"));
    // Only the public key's length is checked, not its value.
    EXPECT_EQ(u.at("pubkey").get<std::string>().size(), 152u);
    EXPECT_EQ(u.at("windows").at("installMode"), "passive");
}

TEST(ParseSemver, AcceptsOnlyWellFormedVersions) {
    EXPECT_EQ(parse_semver("1.1.0")->text(), "1.1.0");
    EXPECT_EQ(parse_semver("2.0.0-rc.1+build.5")->pre, "rc.1");
    // The rejected inputs cover a missing part, an extra part, a leading zero, a non-digit, an
    // empty pre-release, an empty build, a prefix, and an empty part.
    for (const char* bad : {"", "1.1", "1.1.0.0", "01.1.0", "1.a.0", "1.1.0-", "1.1.0+", "v1.1.0", "1..0"})
        EXPECT_FALSE(parse_semver(bad).ok()) << bad;
}

}  // namespace
}  // namespace qa
