/*
 * Tests dispatch_command's name matching and some of its answers. It returns false and leaves the
 * call unanswered for any name that is not exactly a command; otherwise it accepts the call and
 * answers it. Some commands answer later, so one test polls. The FilesExist fixture builds a temp
 * directory holding a file, a folder and three symlinks, and asks files_exist about them.
 */
#include "lib/dispatch_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_app.h"

namespace qa {
namespace {

using testing::Answered;
using testing::TestCall;

// Case changes, surrounding spaces, prefixes, near misses and names of other kinds are all
// refused; only an exact name is accepted.
TEST(DispatchCommand, RefusesNamesThatAreNotExactlyACommand) {
    for (const char* name : {"", "Dev_start", "dev_start ", " dev_start", "dev_star", "DEV_START", "files_exists",
                             "plugin:event|listen", "run_jobs", "unknown_command"}) {
        TestCall t(name, nlohmann::json::object());
        EXPECT_FALSE(dispatch_command(t.call)) << '"' << name << '"';
        EXPECT_EQ(t.answered->kind, Answered::None) << "a refused call is left to the bridge";
    }
}

// The payload is never read, so objects, bytes and null all get the same constant answer.
TEST(DevStart, AnswersItsConstantWhateverThePayload) {
    for (Payload p : {Payload(nlohmann::json::object()), Payload(nlohmann::json::parse(R"({"x":1})")),
                      Payload(Bytes{1, 2}), Payload(nlohmann::json(nullptr))}) {
        TestCall t("dev_start", p);
        ASSERT_TRUE(dispatch_command(t.call));
        EXPECT_EQ(t.answered->kind, Answered::Json);
        EXPECT_EQ(t.answered->text, R"({"files":[],"action":null,"look":null,"marks":[]})");
    }
}

class FilesExist : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps separate test processes from sharing a directory.
        dir = std::filesystem::temp_directory_path() / ("files-exist-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "folder");
        std::ofstream(dir / "file.wav") << "x";
        std::filesystem::create_symlink(dir / "file.wav", dir / "link.wav");
        std::filesystem::create_symlink(dir / "folder", dir / "folder-link");
        // gone.wav is never created, so this link points at nothing.
        std::filesystem::create_symlink(dir / "gone.wav", dir / "dangling.wav");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string run(const nlohmann::json& paths) {
        TestCall t("files_exist", nlohmann::json{{"paths", paths}});
        EXPECT_TRUE(dispatch_command(t.call));
        return t.answered->text;
    }
    std::string p(const char* name) { return (dir / name).string(); }
    std::filesystem::path dir;
};

TEST_F(FilesExist, AnswersOneBooleanPerPathInOrder) {
    EXPECT_EQ(run({p("folder"), p("missing.wav"), p("file.wav")}), "[false,false,true]");
    EXPECT_EQ(run({p("file.wav"), p("file.wav")}), "[true,true]");
    EXPECT_EQ(run(nlohmann::json::array()), "[]");
    // Links are followed: to a file counts, to a folder or to nothing does not.
    EXPECT_EQ(run({p("link.wav"), p("folder-link"), p("dangling.wav")}), "[true,false,false]");
    // A path with an embedded NUL answers false instead of being cut at the NUL, which would name
    // file.wav and answer true.
    EXPECT_EQ(run({p("file.wav") + std::string(1, '\0') + "x"}), "[false]");
}

// A list with a non-string element fails the whole call with an error answer, yet dispatch still
// reports the call as accepted.
TEST_F(FilesExist, RefusesAListWithANumber) {
    TestCall t("files_exist", nlohmann::json::parse(R"({"paths":["a",1]})"));
    ASSERT_TRUE(dispatch_command(t.call));
    EXPECT_EQ(t.answered->kind, Answered::Error);
    EXPECT_EQ(t.answered->text,
              R"("invalid args `paths` for command `files_exist`: invalid type: integer `1`, expected a string")");
}

}  // namespace
}  // namespace qa

namespace qa {
namespace {

// For each command, an empty object must be accepted and then answered with its first required
// key's missing-key error.
TEST(DispatchCommand, TakesEveryCommandOfTheAppWhoseTaskReadsItsOwnArguments) {
    struct Case {
        const char* name;
        const char* error;  // for a call without arguments; empty when it has none
    } cases[] = {
        {"run_job", "invalid args `id` for command `run_job`: command run_job missing required key id"},
        {"stop_job", "invalid args `id` for command `stop_job`: command stop_job missing required key id"},
        {"read_audio", "invalid args `path` for command `read_audio`: command read_audio missing required key path"},
        {"files_exist", "invalid args `paths` for command `files_exist`: command files_exist missing required key paths"},
        {"is_audio_file",
         "invalid args `path` for command `is_audio_file`: command is_audio_file missing required key path"},
        {"analyze_audio",
         "invalid args `path` for command `analyze_audio`: command analyze_audio missing required key path"},
    };
    for (const auto& c : cases) {
        testing::TestCall t(c.name, nlohmann::json::object());
        ASSERT_TRUE(dispatch_command(t.call)) << c.name;
        // Some answers arrive from a task on another thread, so this polls up to 500 times 5 ms,
        // which is 2.5 s.
        for (int i = 0; i < 500 && t.answered->kind == testing::Answered::None; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(t.answered->kind, testing::Answered::Error) << c.name;
        // The error is answered as a JSON string, so the expected text is the quoted, compact form
        // of the message.
        EXPECT_EQ(t.answered->text, compact_json(nlohmann::json(c.error)));
    }
}

}  // namespace
}  // namespace qa
