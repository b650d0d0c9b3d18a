#include "shell/asset_scope.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qa {
namespace {

TEST(AssetScope, HoldsExactlyTheAddedPaths) {
    AssetScope scope;
    EXPECT_FALSE(scope.contains("/music/take.wav"));
    scope.allow("/music/take.wav");
    EXPECT_TRUE(scope.contains("/music/take.wav"));
    // Each string differs from the added path only in case, separators, dot segments, a prefix or
    // one character, so a scope that normalised paths would match some of them.
    for (const char* other : {"/music/take.WAV", "/music/take.wav/", "/music//take.wav", "/music/./take.wav",
                              "/other/../music/take.wav", "/music", "/music/", "music/take.wav", "/music/take2.wav"})
        EXPECT_FALSE(scope.contains(other)) << other;
}

TEST(AssetScope, TakesPathsFromSeveralThreadsAtOnce) {
    AssetScope scope;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Four threads each add 500 distinct paths with no outside lock, 2000 in all, and
            // every insert must survive.
            for (int i = 0; i < 500; ++i) scope.allow("/out/" + std::to_string(t) + "-" + std::to_string(i) + ".wav");
        });
    for (auto& t : threads) t.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 500; i += 99)
            EXPECT_TRUE(scope.contains("/out/" + std::to_string(t) + "-" + std::to_string(i) + ".wav"));
}

TEST(AssetUrlPath, DecodesTheFormThePageBuilds) {
    struct Case {
        const char* url;
        const char* path;  // null: not an asset URL of a path
    } cases[] = {
        {"asset://localhost/%2Fmusic%2Ftake.wav", "/music/take.wav"},
        {"asset://localhost/%2Fa%20b%23c%3Fd%25e.wav", "/a b#c?d%e.wav"},
        {"asset://localhost/%2F%C3%A9t%C3%A9.flac", "/\xC3\xA9t\xC3\xA9.flac"},
        {"asset://localhost/%2fmusic%2ftake.wav", "/music/take.wav"},
        {"asset://localhost//music/take.wav", "/music/take.wav"},
        {"asset://localhost/%2Fmusic%2Ftake.wav?x=1#t=3", "/music/take.wav"},
        {"asset://localhost/music%2Ftake.wav", nullptr},
        {"asset://localhost/", nullptr},
        {"asset://other/%2Fmusic%2Ftake.wav", nullptr},
        {"asset:///%2Fmusic%2Ftake.wav", nullptr},
        {"file:///music/take.wav", nullptr},
        {"asset://localhost/%2Fa%2", nullptr},
        {"asset://localhost/%2Fa%zz", nullptr},
        {"asset://localhost/%2Fa%00b", nullptr},
    };
    // After "localhost/" the text must decode to a leading '/', written as %2F in either case or
    // as a literal second slash. A query or fragment is dropped. A truncated or non-hex escape, a
    // decoded NUL, another host, an empty host or another scheme all give no path.
    for (const Case& c : cases) {
        auto path = asset_url_path(c.url);
        if (c.path) {
            ASSERT_TRUE(path.has_value()) << c.url;
            EXPECT_EQ(*path, c.path) << c.url;
        } else {
            EXPECT_FALSE(path.has_value()) << c.url;
        }
    }
}

}  // namespace
}  // namespace qa
