// The body of one job: checks the input, prepares the output folder, reads the
// duration, then runs the tool's steps in order.
#pragma once

#include <asio/awaitable.hpp>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jobs/action.h"
#include "shell/app_handle.h"
#include "shell/result.h"

namespace qa {

struct JobRequest {
    std::string id;
    std::string input;
    std::string output_dir;
    std::string name_pattern;  // empty when none was given
    Action action;
};

// Where a job finds ffmpeg and keeps its temporary files.
struct JobEnvironment {
    std::function<std::optional<std::string>()> find_ffmpeg;
    std::filesystem::path temp_root;
};
JobEnvironment default_job_environment();

// The written output paths in the order written, or the first failure's
// message ("Stopped" for a job ended by stop_job).
asio::awaitable<Result<std::vector<std::string>>> execute_job(AppHandle& app, JobRequest job,
                                                               JobEnvironment env);

}  // namespace qa
