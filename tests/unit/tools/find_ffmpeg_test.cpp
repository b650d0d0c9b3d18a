/*
 * Tests how find_ffmpeg_in picks a program. It tries the sidecar in the executable folder first,
 * then the fixed candidates, then each PATH folder in order, and accepts only entries that resolve
 * to regular files. Each test builds files, folders and symlinks under a fresh temporary root,
 * then calls find. find fills an FfmpegSearch with the exe folder, the single fixed candidate
 * fixed/ffmpeg and the given PATH value. The two path-list splitters are tested on their own.
 */
#include "tools/find_ffmpeg.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace qa {
namespace {

namespace fs = std::filesystem;

// A tree of fake candidates: files, folders and links under one temp folder.
class FindFfmpeg : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "find-ffmpeg-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX inside the buffer it is given, so a writable
        // pattern.data() is passed and each test gets its own folder.
        root = ::mkdtemp(pattern.data());
        for (const char* folder : {"exe", "fixed", "path1", "path2"}) fs::create_directories(root / folder);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string file(const std::string& relative) {
        // The temporary stream closes at the end of the statement, so the file exists before any
        // search. No execute bit is set, so these tests expect a plain regular file to count.
        std::ofstream(root / relative) << "#!/bin/sh\n";
        return (root / relative).string();
    }
    std::string folder(const std::string& relative) {
        fs::create_directories(root / relative);
        return (root / relative).string();
    }
    std::string at(const std::string& relative) { return (root / relative).string(); }

    // The sidecar folder, one fixed candidate and the PATH value.
    std::optional<std::string> find(std::optional<std::string> path_variable, bool with_exe_folder = true) {
        fixed_path = at("fixed/ffmpeg");
        // fixed holds string_views into fixed_path, so the member string must stay alive while the
        // search reads it.
        fixed = {fixed_path};
        FfmpegSearch search;
        if (with_exe_folder) search.exe_folder = root / "exe";
        search.fixed_candidates = fixed;
        search.path_variable = std::move(path_variable);
        return find_ffmpeg_in(search);
    }

    fs::path root;
    std::string fixed_path;
    std::vector<std::string_view> fixed;
};

TEST_F(FindFfmpeg, TheSidecarComesFirst) {
    const auto sidecar = file("exe/quellotone-ffmpeg");
    file("fixed/ffmpeg");
    file("path1/ffmpeg");
    EXPECT_EQ(find(at("path1")), sidecar);
}

TEST_F(FindFfmpeg, AFolderNamedLikeTheSidecarIsSkipped) {
    folder("exe/quellotone-ffmpeg");
    const auto fixed_ffmpeg = file("fixed/ffmpeg");
    EXPECT_EQ(find(at("path1")), fixed_ffmpeg);
}

TEST_F(FindFfmpeg, PathFoldersAreTriedInOrderAfterTheOthers) {
    folder("path1/ffmpeg");  // a folder is no program
    const auto second = file("path2/ffmpeg");
    // Traced: "missing" does not exist, the empty entry from "::" and the trailing ":" give
    // nothing, and path1/ffmpeg is a folder. So path2/ffmpeg wins, with no sidecar or fixed file
    // present.
    EXPECT_EQ(find(at("missing") + "::" + at("path1") + ":" + at("path2") + ":"), second);
    // exe_folder stays unset here, yet the fixed candidate and PATH are still searched.
    EXPECT_EQ(find(at("path2"), false), second) << "an unknown executable folder only skips the sidecar";
}

TEST_F(FindFfmpeg, LinksAreFollowed) {
    fs::create_symlink(file("real-ffmpeg"), root / "exe/quellotone-ffmpeg");
    fs::create_symlink(root / "gone", root / "fixed/ffmpeg");
    fs::create_symlink(folder("a-folder"), root / "path1/ffmpeg");
    // The sidecar link points at a real file, and the answer is the link's path, not its target.
    EXPECT_EQ(find(std::nullopt), at("exe/quellotone-ffmpeg")) << "the link's own path is answered";
    fs::remove(root / "exe/quellotone-ffmpeg");
    // With the sidecar gone, the fixed candidate dangles and path1/ffmpeg points at a folder, so
    // every candidate misses.
    EXPECT_EQ(find(at("path1")), std::nullopt) << "links to nothing or to a folder are misses";
}

TEST_F(FindFfmpeg, NothingFoundAndNoPathGivesNone) {
    file("path1/ffmpeg");
    EXPECT_EQ(find(std::nullopt), std::nullopt);
    // path1/ffmpeg exists, but an absent or empty PATH never reaches it.
    EXPECT_EQ(find(""), std::nullopt);
}

TEST_F(FindFfmpeg, AnAnswerThatIsNotUtf8IsTextWithReplacementCharacters) {
    fs::create_directories(root / "bad\xff");
    file("bad\xff/ffmpeg");
    // The folder name holds the byte 0xFF, which is not valid UTF-8, so the returned text carries
    // the replacement character's UTF-8 bytes in its place.
    EXPECT_EQ(find(at("bad\xff")), at("bad\xEF\xBF\xBD/ffmpeg"));
}

TEST(SplitWindowsPathList, SplitsAtSemicolonsOutsideQuotesAndDropsTheQuotes) {
    struct Case {
        const char* value;
        std::vector<std::string> folders;
    } cases[] = {
        {R"("C:\Tools;Audio";C:\Windows)", {R"(C:\Tools;Audio)", R"(C:\Windows)"}},
        {R"(C:\a;C:\b)", {R"(C:\a)", R"(C:\b)"}},
        {R"(C:\a;;C:\b;)", {R"(C:\a)", "", R"(C:\b)", ""}},
        {R"(C:\"Program Files"\x)", {R"(C:\Program Files\x)"}},
        {R"("C:\open;quote)", {R"(C:\open;quote)"}},
    };
    // Quotes only guard semicolons and are removed, even mid-folder. An unclosed quote runs to the
    // end, and empty entries are kept.
    for (const auto& c : cases) EXPECT_EQ(split_windows_path_list(c.value), c.folders) << c.value;
}

TEST(SplitPosixPathList, SplitsAtColonsAndSkipsEmptyEntries) {
    struct Case {
        const char* value;
        std::vector<std::string> folders;
    } cases[] = {
        {"/usr/local/bin:/usr/bin", {"/usr/local/bin", "/usr/bin"}},
        {":/a::/b:", {"/a", "/b"}},
        {"\"/a:b\"", {"\"/a", "b\""}},
        {"", {}},
    };
    // Quotes are ordinary characters here, so "/a:b" still splits at its colon, and empty entries
    // are dropped.
    for (const auto& c : cases) EXPECT_EQ(split_posix_path_list(c.value), c.folders) << c.value;
}

}  // namespace
}  // namespace qa
