/*
 * Tests the naming of output files. render_name_pattern fills {name}, {tool} and {n} and drops an
 * empty token along with one neighbouring separator. It then replaces forbidden characters with
 * '-' and falls back to the stem when the result is blank. split_part_pattern makes sure split
 * parts get distinct names. build_output_path renders the name and adds the extension inside a
 * folder. When any entry with that name exists, it appends -2, -3 and so on, unless {n} has no
 * fixed number, in which case {n} itself counts up to the first free value.
 */
#include "jobs/output_name.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace qa {
namespace {

namespace fs = std::filesystem;

TEST(OutputName, RenderFillsDropsAndCleansThePattern) {
    struct Case {
        const char* pattern;
        const char* stem;
        const char* word;
        std::optional<std::uint64_t> number;
        const char* expected;
    };
    // Worked examples: with an empty word, "{name}--{tool}" loses "{tool}" and one '-', giving
    // "song-". An unset {n} is dropped like an empty word, and 12 fills both copies in "{n}{n}".
    // Tab, DEL and the C1 controls U+0085 and U+009F each become '-', while U+00A0 stays. A
    // pattern made only of U+00A0 and U+3000 counts as blank and yields the stem. Unknown tokens
    // such as {date} stay literal.
    const Case cases[] = {
        {"{name}-{tool}", "song", "clean", std::nullopt, "song-clean"},
        {"{name}-{tool}", "song", "", std::nullopt, "song"},
        {"{tool}_{name}", "song", "", std::nullopt, "song"},
        {"{name} {tool}", "song", "", std::nullopt, "song"},
        {"{name}.{tool}", "song", "", std::nullopt, "song"},
        {"{name}{tool}", "song", "", std::nullopt, "song"},
        // Only one separator goes with a dropped token.
        {"{name}--{tool}", "song", "", std::nullopt, "song-"},
        {"{name}-{tool}-{n}", "song", "", std::nullopt, "song"},
        {"{n}_{name}", "song", "cut", std::nullopt, "song"},
        {"{name}-{n}", "song", "cut", 7, "song-7"},
        {"{n}{n}-{name}", "song", "cut", 12, "1212-song"},
        {"{name}-{tool}", "song", "part3", 3, "song-part3"},
        // The rendered name is blank: the stem itself.
        {"{tool}", "song", "", std::nullopt, "song"},
        {" {tool} ", "song", "", std::nullopt, "song"},
        {"\xC2\xA0\xE3\x80\x80", "song", "cut", std::nullopt, "song"},
        {" {name} ", "song", "cut", std::nullopt, " song "},
        {"{date}_{x}{name}", "song", "cut", std::nullopt, "{date}_{x}song"},
        {"a/b:c\\d", "song", "cut", std::nullopt, "a-b-c-d"},
        {"{name}\t{tool}", "song", "cut", std::nullopt, "song-cut"},
        {"x\x7F\xC2\x85\xC2\x9F\xC2\xA0y", "song", "cut", std::nullopt, "x---\xC2\xA0y"},
        // Filling works on the text so far: tokens that the stem brings in are
        // filled too, and its forbidden characters are replaced.
        {"{name}-{tool}", "mix{n}", "enhanced", std::nullopt, "mix-enhanced"},
        {"{name}-{tool}", "a{tool}", "cut", std::nullopt, "acut-cut"},
        {"{name}-{tool}", "a:b\x01", "cut", std::nullopt, "a-b--cut"},
        // Bytes that are not UTF-8 stay as they are.
        {"{name}-{tool}", "a\xFF\xC2", "clean", std::nullopt, "a\xFF\xC2-clean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The stem is substituted first and the later tokens are filled in the text so far, so
        // "a{tool}" as a stem picks up the word too.
        EXPECT_EQ(render_name_pattern(c.pattern, c.stem, c.word, c.number), c.expected);
    }
}

TEST(OutputName, SplitPartPatternAlwaysNumbersItsParts) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // A blank pattern becomes the default "{name}-{tool}". A pattern with neither {tool} nor {n}
    // gets "-{n}" appended, and one that already has either is kept as it is.
    const Case cases[] = {
        {"", "{name}-{tool}"},
        {"   ", "{name}-{tool}"},
        {"{name}", "{name}-{n}"},
        {" x ", " x -{n}"},
        {"{name}-{n}", "{name}-{n}"},
        {"{tool}", "{tool}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(split_part_pattern(c.pattern), c.expected);
    }
    // The part word fills {tool} for split parts, so the default pattern names them song-part1,
    // song-part2 and so on.
    EXPECT_EQ(part_word(1), "part1");
    EXPECT_EQ(part_word(12), "part12");
}

class OutputNameFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, which needs the writable buffer that
        // data() gives.
        std::string folder = (fs::temp_directory_path() / "qa-output-name-XXXXXX").native();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        dir_ = folder;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void make_file(const std::string& name) { std::ofstream(dir_ / name) << "x"; }

    fs::path dir_;
};

TEST_F(OutputNameFolder, ChoosesTheFirstFreeName) {
    enum class Entry { File, Folder, DanglingLink };
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, Entry>> existing;
        const char* pattern;
        std::string_view word;
        std::optional<std::uint64_t> number;
        const char* extension;
        const char* expected;
    };
    // The expected names show this word renders as "clean", while the convert word leaves {tool}
    // empty.
    const std::string_view clean = TOOL_WORDS.denoise;
    // Only an entry with the exact name and extension clashes, and folders and dangling links
    // count as taken. Suffixes start at -2. An unset {n} skips from 1 to the first free number
    // instead of adding a suffix, while a fixed part number 1 that clashes becomes "song-1-2".
    const Case cases[] = {
        {"default pattern", {}, "", clean, std::nullopt, "wav", "song-clean.wav"},
        {"enhance word", {}, "", TOOL_WORDS.enhance, std::nullopt, "wav", "song-enhanced.wav"},
        {"cut word", {}, "", TOOL_WORDS.cut, std::nullopt, "wav", "song-cut.wav"},
        {"split part", {}, "{name}-{tool}", "part2", 2, "wav", "song-part2.wav"},
        {"convert drops the tool", {}, "", TOOL_WORDS.convert, std::nullopt, "mp3", "song.mp3"},
        {"blank pattern", {}, " \t ", clean, std::nullopt, "wav", "song-clean.wav"},
        {"outer spaces kept", {}, " {name} ", clean, std::nullopt, "wav", " song .wav"},
        {"taken gets -2", {{"song.mp3", Entry::File}}, "", "", std::nullopt, "mp3", "song-2.mp3"},
        {"then -3",
         {{"song.mp3", Entry::File}, {"song-2.mp3", Entry::File}},
         "",
         "",
         std::nullopt,
         "mp3",
         "song-3.mp3"},
        {"a free base name wins", {{"song-clean-2.wav", Entry::File}}, "", clean, std::nullopt, "wav",
         "song-clean.wav"},
        {"other extension is no clash", {{"song-clean.mp3", Entry::File}}, "", clean, std::nullopt, "wav",
         "song-clean.wav"},
        {"a folder is taken", {{"song-clean.wav", Entry::Folder}}, "", clean, std::nullopt, "wav",
         "song-clean-2.wav"},
        {"a dangling link is taken", {{"song-clean.wav", Entry::DanglingLink}}, "", clean, std::nullopt, "wav",
         "song-clean-2.wav"},
        {"{n} counts from 1", {}, "{name}-{n}", "enhanced", std::nullopt, "wav", "song-1.wav"},
        {"{n} takes the next number, never a suffix",
         {{"song-1.wav", Entry::File}, {"song-2.wav", Entry::DanglingLink}},
         "{name}-{n}",
         "enhanced",
         std::nullopt,
         "wav",
         "song-3.wav"},
        {"a fixed part number gets a suffix", {{"song-1.wav", Entry::File}}, "{name}-{n}", "part1", 1, "wav",
         "song-1-2.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty folder so entries from earlier cases cannot clash.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        for (const auto& [name, kind] : c.existing) {
            switch (kind) {
                case Entry::File: make_file(name); break;
                case Entry::Folder: fs::create_directory(dir_ / name); break;
                // The link's target never exists, so a check that follows links would see the name
                // as free.
                case Entry::DanglingLink: fs::create_symlink(dir_ / "no-such-target", dir_ / name); break;
            }
        }
        EXPECT_EQ(build_output_path(dir_, c.pattern, "song", c.word, c.number, c.extension), dir_ / c.expected);
    }
}

TEST_F(OutputNameFolder, SplitPartsWithAPlainPatternAreNumbered) {
    // "{name}" becomes "{name}-{n}", so parts 1 and 2 get song-1 and song-2 instead of clashing.
    const std::string parts = split_part_pattern("{name}");
    EXPECT_EQ(build_output_path(dir_, parts, "song", part_word(1), 1, "wav"), dir_ / "song-1.wav");
    EXPECT_EQ(build_output_path(dir_, parts, "song", part_word(2), 2, "wav"), dir_ / "song-2.wav");
}

TEST_F(OutputNameFolder, UnreadableMetadataCountsAsFree) {
    // Below a regular file nothing can be looked up (ENOTDIR).
    make_file("plain");
    // Every lookup under a regular file fails, and the failure is taken as "free", so the
    // unsuffixed name comes back.
    EXPECT_EQ(build_output_path(dir_ / "plain", "", "song", "clean", std::nullopt, "wav"),
              dir_ / "plain" / "song-clean.wav");
}

TEST_F(OutputNameFolder, KeepsTheStemBytesForFileAccess) {
    // 0xFF is not valid UTF-8; the clash with the existing file is found only if the path keeps
    // the stem's raw bytes, which leads to the -2 suffix.
    const std::string stem = "take\xFF";
    make_file(stem + "-clean.wav");
    const fs::path path = build_output_path(dir_, "", stem, "clean", std::nullopt, "wav");
    EXPECT_EQ(path.filename().native(), stem + "-clean-2.wav");
}

}  // namespace
}  // namespace qa
