// The `shell` plug-in's state: how commands for programs shipped next to the
// executable (sidecars) are formed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/process/child.h"
#include "shell/result.h"

namespace qa {

// The running executable's path, from /proc/self/exe.
Result<std::filesystem::path> current_exe();

// The folder that holds the executable; a root has none, which fails with
// "current executable path has no parent".
Result<std::filesystem::path> executable_folder(const std::filesystem::path& exe);

// current_exe() and then its folder.
Result<std::filesystem::path> current_executable_folder();

// Windows names a program file with ".exe" appended unless the name already
// ends in the extension "exe": "deep-filter" -> "deep-filter.exe".
std::string windows_program_file_name(std::string_view name);

// The file name of the program called name on this platform: the name itself
// here, windows_program_file_name on Windows.
std::string program_file_name(std::string_view name);

// How every job step starts its program: all three streams piped. A Windows
// port adds the flag that hides the console window here, and only here; the
// duration probe and the analysis decode build their commands without it.
Command job_step_command(std::string program);

class ProcessFacility {
public:
    // The executable's folder, or the text of why it is unknown.
    explicit ProcessFacility(Result<std::filesystem::path> exe_folder);

    // A job-step command for the sidecar next to the executable, with no
    // arguments yet. The file itself is not looked at; the command fails only
    // when the executable's folder is unknown, with that text.
    Result<Command> sidecar(std::string_view name) const;

private:
    Result<std::filesystem::path> exe_folder_;
};

}  // namespace qa
