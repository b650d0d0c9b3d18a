// The working folder of a Remove noise job: "quellotone" under the system's
// temporary folder, then one folder per job id.
#pragma once

#include <filesystem>
#include <string_view>

#include "shell/result.h"

namespace qa {

// An id names exactly one folder: not empty, not "." or "..", and without "\",
// "/", ":" or NUL.
bool names_one_folder(std::string_view id);

// Creates temp_root/quellotone (mode 0700) unless it is there, refuses it when
// it is a link or not this user's own private folder, then creates the job's
// folder afresh with "out" inside, so nobody else can plant links where ffmpeg
// and deep-filter write. Answers the job's folder.
Result<std::filesystem::path> make_job_temp_dir(const std::filesystem::path& temp_root, std::string_view id);

}  // namespace qa
