/*
 * Finds the running executable's folder and builds commands for programs beside it.
 * current_executable_folder reads /proc/self/exe and takes its parent. ProcessFacility stores that
 * result, error included, so each sidecar call either fails with the stored text or joins the
 * folder with the platform's program file name.
 */
#include "shell/process/process_facility.h"

#include <system_error>
#include <utility>

#include "shell/os_error.h"

namespace qa {

Result<std::filesystem::path> current_exe() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(os_error_text(ec.value()));
    return exe;
}

Result<std::filesystem::path> executable_folder(const std::filesystem::path& exe) {
    // For "/", relative_path is empty, so it fails; "/opt/app/run" gives "/opt/app".
    if (exe.relative_path().empty()) return fail("current executable path has no parent");
    return exe.parent_path();
}

Result<std::filesystem::path> current_executable_folder() {
    auto exe = current_exe();
    if (!exe) return fail(exe.error());
    return executable_folder(*exe);
}

std::string windows_program_file_name(std::string_view name) {
    // With no separator, npos + 1 wraps to 0 and the whole name is kept; "bin\\tool.exe" gives
    // "tool.exe".
    std::string_view file = name.substr(name.find_last_of("/\\") + 1);
    // As for any extension, a dot that starts the name does not begin one.
    const std::size_t dot = file.rfind('.');
    // The comparison is case-sensitive: ".exe" alone has its dot at 0 and becomes ".exe.exe", and
    // "Tool.EXE" becomes "Tool.EXE.exe".
    const bool has_exe_extension = dot != std::string_view::npos && dot != 0 && file.substr(dot + 1) == "exe";
    std::string out(name);
    if (!has_exe_extension) out += ".exe";
    return out;
}

std::string program_file_name(std::string_view name) {
#ifdef _WIN32
    return windows_program_file_name(name);
#else
    return std::string(name);
#endif
}

Command job_step_command(std::string program) {
    return Command{std::move(program), {}, StdioMode::Piped, StdioMode::Piped, StdioMode::Piped};
}

ProcessFacility::ProcessFacility(Result<std::filesystem::path> exe_folder) : exe_folder_(std::move(exe_folder)) {}

Result<Command> ProcessFacility::sidecar(std::string_view name) const {
    if (!exe_folder_) return fail(exe_folder_.error());
    return job_step_command((*exe_folder_ / program_file_name(name)).string());
}

}  // namespace qa
