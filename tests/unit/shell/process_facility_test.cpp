/*
 * Tests the helpers that locate and form sidecar commands. windows_program_file_name adds ".exe"
 * to a program name, and executable_folder gives the parent of the executable path or an error.
 * ProcessFacility is built from that folder or from its error, and sidecar returns a command for a
 * program in it with every stream piped, or returns the stored error.
 */
#include "shell/process/process_facility.h"

#include <errno.h>
#include <gtest/gtest.h>

namespace qa {
namespace {

TEST(WindowsProgramFileName, AppendsExeUnlessTheExtensionIsExe) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"deep-filter", "deep-filter.exe"},
        {"deep-filter.exe", "deep-filter.exe"},
        {"tool.v2", "tool.v2.exe"},  // a dot inside the name is kept
        {"tool.EXE", "tool.EXE.exe"},
        {"tool.exe.txt", "tool.exe.txt.exe"},
        {".exe", ".exe.exe"},  // a leading dot starts no extension
        {"binaries/deep-filter", "binaries/deep-filter.exe"},
        {"bin.exe/tool", "bin.exe/tool.exe"},
    };
    // ".exe" is added unless the last component's extension is exactly lowercase "exe". The
    // extension starts at its last dot that is not the leading one, and dots in directory names
    // play no part.
    for (const auto& c : cases) EXPECT_EQ(windows_program_file_name(c.name), c.file) << c.name;
}

TEST(ProcessFacility, FormsASidecarNextToTheExecutableWithAllStreamsPiped) {
    // Built directly from a folder path, so sidecar only joins that path with the name.
    ProcessFacility facility(std::filesystem::path("/opt/quellotone"));
    auto command = facility.sidecar("deep-filter");
    ASSERT_TRUE(command.ok()) << command.error();
    EXPECT_EQ(command->program, "/opt/quellotone/deep-filter");
    EXPECT_TRUE(command->args.empty());
    EXPECT_EQ(command->stdin_mode, StdioMode::Piped);
    EXPECT_EQ(command->stdout_mode, StdioMode::Piped);
    EXPECT_EQ(command->stderr_mode, StdioMode::Piped);
}

TEST(ProcessFacility, ASidecarFailsWithTheTextOfTheUnknownFolder) {
    // Built from an error, which sidecar returns with its text unchanged.
    ProcessFacility facility(fail("current executable path has no parent"));
    auto command = facility.sidecar("deep-filter");
    ASSERT_FALSE(command.ok());
    EXPECT_EQ(command.error(), "current executable path has no parent");
}

TEST(ExecutableFolder, IsTheParentAndARootHasNone) {
    auto folder = executable_folder("/opt/quellotone/quellotone-audio");
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(*folder, "/opt/quellotone");
    // A root and an empty path both have no parent and give the same message.
    for (const char* exe : {"/", ""}) {
        auto none = executable_folder(exe);
        ASSERT_FALSE(none.ok()) << exe;
        EXPECT_EQ(none.error(), "current executable path has no parent");
    }
}

TEST(CurrentExe, IsThisProgram) {
    auto exe = current_exe();
    ASSERT_TRUE(exe.ok()) << exe.error();
    EXPECT_TRUE(exe->is_absolute());
    // program_invocation_short_name is the last component of the name the program was started
    // with, which must equal the file name of current_exe.
    EXPECT_EQ(exe->filename(), program_invocation_short_name);
}

}  // namespace
}  // namespace qa
