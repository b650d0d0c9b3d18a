/*
 * Makes the job's temporary folder "quellotone/<id>" under the temp root, with an "out" folder
 * inside. Each folder is created or checked as a directory owned by this user, with no group or
 * other access.
 */
#include "jobs/job_temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "shell/os_error.h"

namespace qa {

namespace fs = std::filesystem;

bool names_one_folder(std::string_view id) {
    // Refuses empty, ".", ".." and any backslash, slash, colon or NUL, so the id names exactly one
    // folder below the shared one.
    return !id.empty() && id != "." && id != ".." && id.find_first_of(std::string_view("\\/:\0", 4)) == id.npos;
}

namespace {

Failure temp_failure(std::string detail) { return fail("Cannot create temp folder: " + detail); }

Result<void> make_private_dir(const fs::path& dir) {
    // An existing folder is accepted and then checked with lstat, which does not follow a link.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return temp_failure(os_error_text(errno));
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) return temp_failure(os_error_text(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return temp_failure(dir.string() + " is not a private folder of this user");
    return {};
}

}  // namespace

Result<fs::path> make_job_temp_dir(const fs::path& temp_root, std::string_view id) {
    const fs::path shared = temp_root / "quellotone";
    if (auto r = make_private_dir(shared); !r) return fail(r.error());
    const fs::path job = shared / std::string(id);
    std::error_code ec;
    fs::remove_all(job, ec);  // a folder left by a job that was cut off
    if (ec) return temp_failure(os_error_text(ec.value()));
    if (auto r = make_private_dir(job); !r) return fail(r.error());
    if (::mkdir((job / "out").c_str(), 0700) != 0) {
        const int err = errno;
        fs::remove_all(job, ec);  // the caller removes only a folder it was given
        return temp_failure(os_error_text(err));
    }
    return job;
}

}  // namespace qa
