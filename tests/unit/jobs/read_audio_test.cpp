/*
 * Tests read_audio_file, which loads a whole file into Bytes up to a byte limit (READ_AUDIO_LIMIT
 * unless one is given) and refuses larger files with "Too big to load at once". It follows links
 * to regular files and refuses directories, devices and pipes without blocking on them. The
 * read_audio command is checked too: it answers asynchronously with either the bytes or an error
 * message.
 */
#include "jobs/read_audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_app.h"

namespace qa {
namespace {

namespace fs = std::filesystem;

class ReadAudio : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/read-audio-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, and the resulting name is copied into dir.
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const char* name, std::size_t size) {
        std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary) << std::string(size, 'a');
        return p;
    }
    fs::path dir;
};

TEST_F(ReadAudio, ReadsUpToTheLimitAndRefusesOneByteMore) {
    // A size equal to the limit is accepted; one byte more is refused.
    auto at = read_audio_file(file("at.wav", 1000), 1000);
    ASSERT_TRUE(at.ok());
    EXPECT_EQ(at->size(), 1000u);
    auto over = read_audio_file(file("over.wav", 1001), 1000);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "Too big to load at once");
    // No limit argument, so the default applies; an empty file gives empty Bytes.
    auto empty = read_audio_file(file("empty.wav", 0));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST_F(ReadAudio, HonoursTheRealLimitOnSparseFiles) {
    for (std::uint64_t size : {READ_AUDIO_LIMIT, READ_AUDIO_LIMIT + 1}) {
        std::string p = (dir / ("big-" + std::to_string(size) + ".wav")).string();
        // ftruncate gives the file its full length without writing data, so files at and just over
        // the default limit cost little disk space.
        int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
        auto r = read_audio_file(p);
        if (size == READ_AUDIO_LIMIT) {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r->size(), READ_AUDIO_LIMIT);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), "Too big to load at once");
        }
        fs::remove(p);
    }
}

TEST_F(ReadAudio, RefusesWhatIsNotARegularFileWithoutHanging) {
    fs::create_directory(dir / "folder.wav");
    // /dev/zero never ends, so following this link and reading without a type check would not
    // stop.
    fs::create_symlink("/dev/zero", dir / "zero.wav");
    // Opening a FIFO for reading blocks until a writer appears, so it must be refused before it is
    // opened normally.
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);

    struct Case {
        const char* name;
        const char* error;
    } cases[] = {
        {"missing.wav", "Cannot read file: No such file or directory (os error 2)"},
        {"folder.wav", "Cannot read file: Is a directory (os error 21)"},
        {"zero.wav", "Cannot read file: not a regular file"},
        {"pipe.wav", "Cannot read file: not a regular file"},
    };
    for (const auto& c : cases) {
        auto r = read_audio_file((dir / c.name).string());
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST_F(ReadAudio, FollowsLinksToRegularFiles) {
    std::string target = file("take.wav", 3);
    fs::create_symlink(target, dir / "link.wav");
    auto r = read_audio_file((dir / "link.wav").string());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, (Bytes{'a', 'a', 'a'}));
}

}  // namespace
}  // namespace qa

namespace qa {
namespace {

// notes.txt is never created, so its expected "Not an audio file" answer shows the file's name is
// refused before any read; error text arrives JSON-encoded.
TEST_F(ReadAudio, CommandAnswersBytesOrMessage) {
    struct Case {
        std::string path;
        testing::Answered::Kind kind;
        std::string error;
    } cases[] = {
        {file("ok.wav", 4), testing::Answered::Bytes, ""},
        {(dir / "notes.txt").string(), testing::Answered::Error, R"("Not an audio file")"},
    };
    for (auto& c : cases) {
        testing::TestCall t("read_audio", nlohmann::json{{"path", c.path}});
        read_audio(t.call);
        // Polls every 10 ms, up to 500 times (about 5 s), until the asynchronous answer has
        // arrived.
        for (int i = 0; i < 500 && t.answered->kind == testing::Answered::None; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(t.answered->kind, c.kind) << c.path;
        EXPECT_EQ(t.answered->text, c.error);
    }
}

}  // namespace
}  // namespace qa
