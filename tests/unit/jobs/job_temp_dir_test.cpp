/*
 * Tests names_one_folder, which accepts a job id only when it names a single folder, and
 * make_job_temp_dir, which makes root/quellotone/<id> with an empty "out" folder inside, both with
 * mode 0700. The shared quellotone folder is refused when it is a link, a file, a folder others
 * may enter, or a folder owned by another user. Every refusal is reported with the prefix "Cannot
 * create temp folder: ". Leftovers from an earlier job with the same id are replaced, and links
 * found there are removed rather than followed.
 */
#include "jobs/job_temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "job_fixtures.h"

namespace qa {
namespace {

using namespace qa::testing;
using ::testing::StartsWith;

// lstat reports a link's own mode rather than its target's, and the mask keeps the permission and
// special bits; a missing path gives 0.
mode_t mode_of(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(JobTempDir, AnIdMustNameExactlyOneFolder) {
    // The three-byte string keeps its embedded NUL; "c:" is refused as well as both slash kinds.
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "a/b", "/abs", "a\\b", "c:", std::string("a\0b", 3)})
        EXPECT_FALSE(names_one_folder(id)) << id;
    // "..." and ".hidden" are plain names, unlike "." and "..".
    for (std::string id : {"3f2c9a1e-0b7d-4c55-9e1a-7d2f00c0ffee", "...", ".hidden", "a b", "ü"})
        EXPECT_TRUE(names_one_folder(id)) << id;
}

TEST(JobTempDir, CreatesPrivateFoldersForTheJob) {
    TempDir root;
    auto dir = make_job_temp_dir(root.path(), "job-1");
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_EQ(*dir, root.path() / "quellotone" / "job-1");
    EXPECT_EQ(mode_of(root.path() / "quellotone"), 0700u);
    EXPECT_EQ(mode_of(*dir), 0700u);
    EXPECT_TRUE(fs::is_directory(*dir / "out"));
    EXPECT_EQ(tree(*dir), (std::vector<std::string>{"out"}));

    // A second job shares the private folder.
    auto other = make_job_temp_dir(root.path(), "job-2");
    ASSERT_TRUE(other.ok()) << other.error();
    // Making the second job's folder must not recreate or empty the shared quellotone folder.
    EXPECT_TRUE(fs::is_directory(*dir));
}

TEST(JobTempDir, RefusesAQuellotoneFolderThatIsNotPrivatelyOurs) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& root, const fs::path& elsewhere)> plant;
    } cases[] = {
        {"a link to a private folder",
         [](const fs::path& root, const fs::path& elsewhere) {
             ::chmod(elsewhere.c_str(), 0700);
             // The target itself is private, so the refusal can come only from checking the link,
             // not what it points to.
             fs::create_directory_symlink(elsewhere, root / "quellotone");
         }},
        {"a folder others may enter", [](const fs::path& root, const fs::path&) {
             fs::create_directory(root / "quellotone");
             ::chmod((root / "quellotone").c_str(), 0755);
         }},
        {"a file", [](const fs::path& root, const fs::path&) { write_file(root / "quellotone", ""); }},
        {"a folder of another user", [](const fs::path& root, const fs::path&) {
             fs::create_directory(root / "quellotone");
             ::chmod((root / "quellotone").c_str(), 0700);
             // Handing a folder to another uid needs privileges; without them the case is skipped.
             if (::chown((root / "quellotone").c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)) != 0)
                 GTEST_SKIP() << "cannot hand a folder to another user here";
         }},
    };
    for (const auto& c : cases) {
        TempDir root, elsewhere;
        c.plant(root.path(), elsewhere.path());
        // GTEST_SKIP inside the lambda returns only from the lambda, so the loop checks the skip
        // flag itself.
        if (::testing::Test::IsSkipped()) continue;
        auto dir = make_job_temp_dir(root.path(), "job");
        ASSERT_FALSE(dir.ok()) << c.name;
        EXPECT_THAT(dir.error(), StartsWith("Cannot create temp folder: ")) << c.name;
        // Nothing may be written through a planted link into the other folder.
        EXPECT_TRUE(tree(elsewhere.path()).empty()) << c.name;
        EXPECT_FALSE(fs::exists(root.path() / "quellotone" / "job")) << c.name;
    }
}

TEST(JobTempDir, ReplacesWhatAnEarlierJobLeftBehind) {
    TempDir root, elsewhere;
    write_file(elsewhere / "keep.wav", "precious");
    ASSERT_TRUE(make_job_temp_dir(root.path(), "stale").ok());
    const fs::path stale = root.path() / "quellotone" / "stale";
    write_file(stale / "in.wav", "old");
    // A link inside the stale out folder points at a folder with a file to keep, so clearing the
    // stale job must delete the link without entering it.
    fs::create_directory_symlink(elsewhere.path(), stale / "out" / "linked");
    ::chmod(stale.c_str(), 0755);

    auto dir = make_job_temp_dir(root.path(), "stale");
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_EQ(tree(*dir), (std::vector<std::string>{"out"}));
    EXPECT_EQ(mode_of(*dir), 0700u);
    EXPECT_EQ(read_file(elsewhere / "keep.wav"), "precious");

    // A link planted in the job's place is removed, not followed.
    fs::remove_all(*dir);
    // This time the job's own folder name is a link to the other folder.
    fs::create_directory_symlink(elsewhere.path(), stale);
    dir = make_job_temp_dir(root.path(), "stale");
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_FALSE(fs::is_symlink(stale));
    EXPECT_EQ(tree(*dir), (std::vector<std::string>{"out"}));
    EXPECT_EQ(tree(elsewhere.path()), (std::vector<std::string>{"keep.wav"}));
}

TEST(JobTempDir, ReportsAMissingRootWithTheSystemText) {
    TempDir root;
    auto dir = make_job_temp_dir(root.path() / "gone", "job");
    ASSERT_FALSE(dir.ok());
    // The message is the system's error text followed by "(os error N)", here for ENOENT.
    EXPECT_EQ(dir.error(), "Cannot create temp folder: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qa
