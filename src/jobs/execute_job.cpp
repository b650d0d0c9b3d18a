/*
 * Runs one job: execute_job checks the input, creates the output folder, takes the file's stem and
 * lower-cased extension, probes the duration when ffmpeg is found, and then dispatches on the
 * action. Each tool builds its ffmpeg or deep-filter steps through Job and awaits run_step for
 * each in turn. A later step therefore starts only after the earlier one succeeded. Blocking file
 * work goes through on_blocking. The result is the written output paths, or the first failure.
 */
#include "jobs/execute_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "jobs/ffmpeg_args.h"
#include "jobs/job_progress.h"
#include "jobs/job_temp_dir.h"
#include "jobs/output_name.h"
#include "jobs/run_step.h"
#include "jobs/stop_state.h"
#include "lib/runtime.h"
#include "shell/fault.h"
#include "shell/json_text.h"
#include "shell/os_error.h"
#include "shell/process/process_facility.h"
#include "tools/deep_filter_command.h"
#include "tools/file_name.h"
#include "tools/find_ffmpeg.h"
#include "tools/probe_duration.h"

namespace qa {

namespace fs = std::filesystem;

JobEnvironment default_job_environment() {
    std::error_code ec;
    // When the system's temporary folder cannot be found, "/tmp" is used instead of failing.
    fs::path tmp = fs::temp_directory_path(ec);
    return {[] { return find_ffmpeg(); }, ec ? fs::path("/tmp") : tmp};
}

namespace {

// GCC 12 copies class-type temporaries of a co_await expression into the
// coroutine frame bitwise and then destroys both copies. So the awaited calls
// here get named values or references, and on_blocking gets closures that
// capture by reference only.

using Outputs = std::vector<std::string>;

std::string text_of(const fs::path& p) { return lossy_utf8(p.native()); }

bool is_regular_file(const std::string& path) {
    struct stat st;
    // A path holding a NUL would be cut short by c_str, so it is refused first; stat follows
    // links, so a link to a regular file passes.
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<double> positive(std::optional<double> v) {
    // Zero, negative and NaN become none, since NaN > 0 is false.
    return v && *v > 0 ? v : std::nullopt;
}

// Everything a job's steps share once preparation is done.
struct Job {
    AppHandle& app;
    JobRequest req;
    JobEnvironment env;
    std::string stem;
    std::string extension;
    // Set only when probing found a positive length; tools use it as the expected length of steps
    // that run to the end of the input.
    std::optional<double> duration;

    fs::path output_path(std::string_view pattern, std::string_view tool_word, std::optional<std::uint64_t> n,
                         std::string_view ext) const {
        return build_output_path(req.output_dir, pattern, stem, tool_word, n, ext);
    }

    // An ffmpeg step: the common arguments, then these.
    Result<ToolStep> ffmpeg_step(std::string label, std::vector<std::string> args, std::optional<double> expected,
                                 std::optional<fs::path> partial) const {
        auto ffmpeg = ffmpeg_command(env.find_ffmpeg());
        if (!ffmpeg) return fail(ffmpeg.error());
        ToolCommand tool = push_args(std::move(*ffmpeg), std::move(args));
        Command command = job_step_command(tool.program);
        command.args = std::move(tool.args);
        // expected passes through positive, so a negative length, such as a cut starting at 70 in
        // a 60-second file, becomes none.
        return ToolStep{std::move(command), req.id, "ffmpeg", std::move(label), positive(expected), std::move(partial)};
    }
};

Failure os_failure(std::string_view prefix, const std::error_code& ec) {
    return fail(std::string(prefix) + os_error_text(ec.value()));
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Convert, Cut and Enhance: one ffmpeg step writing one output.
asio::awaitable<Result<Outputs>> single_output(Job& job, std::string_view tool_word, std::string_view ext,
                                               std::string_view label, const std::vector<std::string>& options,
                                               std::optional<double> expected) {
    const fs::path out = job.output_path(job.req.name_pattern, tool_word, std::nullopt, ext);
    // Placed after -i, the options apply to the output file.
    auto args = concat({"-i", ffmpeg_path_arg(job.req.input)}, options);
    args.push_back(ffmpeg_path_arg(out.native()));
    auto step = job.ffmpeg_step(std::string(label), std::move(args), expected, out);
    if (!step) co_return fail(step.error());
    if (auto r = co_await run_step(job.app, std::move(*step)); !r) co_return fail(r.error());
    co_return Outputs{text_of(out)};
}

asio::awaitable<Result<Outputs>> convert(Job& job, const Convert& c) {
    auto format = unicode_lower(c.format);
    // The format becomes the output's extension, so a backslash, slash, colon or NUL in it is
    // refused, as is a format that unicode_lower gives none for.
    if (!format || format->find_first_of(std::string_view("\\/:\0", 4)) != std::string::npos)
        co_return fail("The format " + lossy_utf8(c.format) + " is not a file extension");
    const auto options = codec_args(*format, c.bitrate);
    co_return co_await single_output(job, TOOL_WORDS.convert, *format, "Converting", options, job.duration);
}

asio::awaitable<Result<Outputs>> cut(Job& job, const Cut& c) {
    std::vector<std::string> options{"-ss", format_seconds(c.start)};
    if (c.end) {
        options.push_back("-to");
        options.push_back(format_seconds(*c.end));
    }
    options = concat(std::move(options), codec_args(job.extension, std::nullopt));
    // The length runs from start to end, or to the probed duration when there is no end: start 10
    // and end 25 give 15; no end on a 60-second file gives 50.
    std::optional<double> until = c.end ? c.end : job.duration;
    std::optional<double> expected = until ? std::optional(*until - c.start) : std::nullopt;
    co_return co_await single_output(job, TOOL_WORDS.cut, job.extension, "Cutting", options, expected);
}

asio::awaitable<Result<Outputs>> enhance(Job& job, const Enhance& e) {
    auto options = concat({"-af", enhance_filter(e.target_lufs)}, codec_args(job.extension, std::nullopt));
    co_return co_await single_output(job, TOOL_WORDS.enhance, job.extension, "Enhancing", options, job.duration);
}

std::vector<double> sort_split_points(std::vector<double> points) {
    // !(p > 0) also drops NaN. Example: {3, 0, 1.5, 3, -2} becomes {1.5, 3}, giving three parts: 0
    // to 1.5, 1.5 to 3, and 3 to the end.
    std::erase_if(points, [](double p) { return !(p > 0); });
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

asio::awaitable<void> delete_files(const Outputs& files) {
    for (const std::string& f : files) {
        co_await on_blocking([&f] {
            std::error_code ignored;
            fs::remove(f, ignored);
        });
    }
}

asio::awaitable<Result<Outputs>> split(Job& job, const Split& s) {
    const std::vector<double> points = sort_split_points(s.points);
    if (points.empty()) co_return fail("Add at least one split point");
    const std::string pattern = split_part_pattern(job.req.name_pattern);
    const std::size_t parts = points.size() + 1;
    Outputs outputs;
    double previous = 0;
    for (std::size_t i = 1; i <= parts; ++i) {
        std::optional<double> end = i < parts ? std::optional(points[i - 1]) : std::nullopt;
        std::optional<double> until = end ? end : job.duration;
        // The last part has no -to, and its length is the duration minus the last point: 60 - 3 =
        // 57 for the points above, or none without a duration.
        std::optional<double> expected = until ? std::optional(*until - previous) : std::nullopt;
        const fs::path out = job.output_path(pattern, part_word(i), i, job.extension);

        std::vector<std::string> args{"-i", ffmpeg_path_arg(job.req.input), "-ss", format_seconds(previous)};
        if (end) {
            args.push_back("-to");
            args.push_back(format_seconds(*end));
            // previous moves only after this part's -ss was written, so the next part starts where
            // this one ends.
            previous = *end;
        }
        args = concat(std::move(args), codec_args(job.extension, std::nullopt));
        args.push_back(ffmpeg_path_arg(out.native()));
        auto step = job.ffmpeg_step("Writing part " + std::to_string(i) + " of " + std::to_string(parts),
                                    std::move(args), expected, out);
        if (!step) co_return fail(step.error());
        if (auto r = co_await run_step(job.app, std::move(*step)); !r) {
            // Only a stop deletes the parts already written; other failures leave them on disk.
            // The part whose step failed is not in outputs.
            if (r.error() == "Stopped") co_await delete_files(outputs);
            co_return fail(r.error());
        }
        outputs.push_back(text_of(out));
    }
    co_return outputs;
}

asio::awaitable<Result<Outputs>> denoise_steps(Job& job, const Denoise& d, const fs::path& temp) {
    // deep-filter gets out_dir and in.wav, and the code looks for its result under out_dir with
    // the same file name.
    const fs::path in_wav = temp / "in.wav", out_dir = temp / "out", cleaned = out_dir / "in.wav";

    // Re-encodes the input as 16-bit PCM WAV at 48000 samples per second.
    auto prepare = job.ffmpeg_step(
        "Preparing audio", {"-i", ffmpeg_path_arg(job.req.input), "-ar", "48000", "-c:a", "pcm_s16le", ffmpeg_path_arg(in_wav.native())},
        job.duration, std::nullopt);
    if (!prepare) co_return fail(prepare.error());
    if (auto r = co_await run_step(job.app, std::move(*prepare)); !r) co_return fail(r.error());

    auto facility = job.app.state<ProcessFacility>();
    if (!facility) fault("the shell plug-in's state is missing");
    auto deep_filter = deep_filter_command(*facility);
    if (!deep_filter) co_return fail("deep-filter is missing: " + deep_filter.error());
    // Strength is capped at 100, so 200 is passed as 100.
    deep_filter->args = {"-D", "-a", std::to_string(std::min<int>(d.strength, 100)), "-o", out_dir.native(),
                         in_wav.native()};
    ToolStep remove{std::move(*deep_filter), job.req.id, "deep-filter", "Removing noise", std::nullopt, std::nullopt};
    if (auto r = co_await run_step(job.app, std::move(remove)); !r) co_return fail(r.error());

    // A successful exit is not enough: the cleaned file must exist as a regular file before it is
    // saved.
    if (!is_regular_file(cleaned.native())) co_return fail("deep-filter did not write an output file");
    const fs::path out = job.output_path(job.req.name_pattern, TOOL_WORDS.denoise, std::nullopt, job.extension);

    // A WAV output is copied without re-encoding. No step runs on this path, so it checks for a
    // stop and emits "Saving" itself, with no percent.
    if (job.extension == "wav") {
        if (stop_requests().is_stopped(job.req.id)) co_return fail("Stopped");
        emit_job_progress(job.app, job.req.id, "Saving", std::nullopt);
        auto copied = co_await on_blocking([&cleaned, &out] {
            std::error_code ec;
            fs::copy_file(cleaned, out, ec);
            return ec;
        });
        if (copied) co_return os_failure("Cannot save output: ", copied);
    } else {
        auto args = concat({"-i", ffmpeg_path_arg(cleaned.native())}, codec_args(job.extension, std::nullopt));
        args.push_back(ffmpeg_path_arg(out.native()));
        auto save = job.ffmpeg_step("Saving", std::move(args), job.duration, out);
        if (!save) co_return fail(save.error());
        if (auto r = co_await run_step(job.app, std::move(*save)); !r) co_return fail(r.error());
    }
    co_return Outputs{text_of(out)};
}

asio::awaitable<Result<Outputs>> denoise(Job& job, const Denoise& d) {
    // The id becomes a folder name under the temp root, so it is checked first.
    if (!names_one_folder(job.req.id)) co_return fail("The job id cannot name a temporary folder");
    auto temp = co_await on_blocking([&job] { return make_job_temp_dir(job.env.temp_root, job.req.id); });
    if (!temp) co_return fail(temp.error());
    auto result = co_await denoise_steps(job, d, *temp);
    // The temporary folder is removed whether the steps succeeded or failed, ignoring removal
    // errors.
    co_await on_blocking([&temp] {
        std::error_code ignored;
        fs::remove_all(*temp, ignored);
    });
    co_return result;
}

}  // namespace

asio::awaitable<Result<Outputs>> execute_job(AppHandle& app, JobRequest req, JobEnvironment env) {
    // Checked first, so a missing input creates no output folder.
    if (!is_regular_file(req.input)) co_return fail("Input file does not exist");

    auto created = co_await on_blocking([&req] {
        std::error_code ec;
        fs::create_directories(req.output_dir, ec);
        return ec;
    });
    if (created) co_return os_failure("Cannot create output folder: ", created);

    const auto component = final_component(req.input);
    if (!component || !is_valid_utf8(stem_of(*component))) co_return fail("Bad file name");
    const auto ext = extension_of(*component);
    // An extension that unicode_lower gives none for is treated like a missing one, as "wav".
    std::optional<std::string> extension = ext ? unicode_lower(*ext) : std::nullopt;

    // Both views point into req.input, which the job takes over next.
    std::string stem(stem_of(*component));
    Job job{app, std::move(req), std::move(env), std::move(stem), extension.value_or("wav"), {}};

    // Without ffmpeg the duration stays unknown; the tool's ffmpeg steps then fail through
    // ffmpeg_command.
    if (auto ffmpeg = job.env.find_ffmpeg()) {
        auto probed = co_await on_blocking([&ffmpeg, &job] {
            return probe_duration(*ffmpeg, job.req.input);
        });
        // A failed probe or a non-positive length leaves the duration unknown instead of failing
        // the job.
        if (probed && *probed > 0) job.duration = *probed;
    }

    co_return co_await std::visit(
        [&job](const auto& a) -> asio::awaitable<Result<Outputs>> {
            using T = std::decay_t<decltype(a)>;
            // The lambda is not a coroutine. It returns the chosen tool's awaitable, which refers
            // to job and to the action inside job.req, both held in this frame while it is
            // awaited. Denoise falls to the last else.
            if constexpr (std::is_same_v<T, Convert>) return convert(job, a);
            else if constexpr (std::is_same_v<T, Cut>) return cut(job, a);
            else if constexpr (std::is_same_v<T, Split>) return split(job, a);
            else if constexpr (std::is_same_v<T, Enhance>) return enhance(job, a);
            else return denoise(job, a);
        },
        job.req.action);
}

}  // namespace qa
