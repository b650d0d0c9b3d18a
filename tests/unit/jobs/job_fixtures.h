// Helpers for the job engine's tests: running an awaitable to its end, audio
// fixtures made with ffmpeg and espeak-ng, fake tool scripts, and reading the
// recorded "job-progress" events.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_app.h"
#include "lib/runtime.h"
#include "tools/probe_duration.h"

namespace qa::testing {

namespace fs = std::filesystem;

inline constexpr const char* FFMPEG = QA_FFMPEG;

namespace detail {

template <class T>
asio::awaitable<void> deliver(asio::awaitable<T> task, std::shared_ptr<std::promise<T>> done) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            done->set_value();
        } else {
            T value = co_await std::move(task);
            done->set_value(std::move(value));
        }
    } catch (...) {
        done->set_exception(std::current_exception());
    }
}

}  // namespace detail

// Starts the task on the runtime's workers, as the commands' tasks run.
template <class T>
std::future<T> start_task(asio::awaitable<T> task) {
    auto done = std::make_shared<std::promise<T>>();
    auto result = done->get_future();
    asio::co_spawn(Runtime::get().workers(), detail::deliver(std::move(task), done), asio::detached);
    return result;
}

// Waits for a started task's result. A task that never ends aborts the test
// run rather than hanging it.
template <class T>
T finish(std::future<T>& result) {
    if (result.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        std::fprintf(stderr, "a job task did not end\n");
        std::abort();
    }
    return result.get();
}

template <class T>
T run_sync(asio::awaitable<T> task) {
    auto result = start_task(std::move(task));
    return finish(result);
}

// Waits for a condition that another thread brings about.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A private folder for one test, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qa-job-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

inline int run_shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes audio from an ffmpeg lavfi source ("sine=frequency=440", "anoisesrc=color=pink")
// with the container given explicitly, so names without or with odd extensions work.
inline void make_audio(const fs::path& path, const std::string& source, double seconds, int channels = 1,
                       const std::string& container = "wav") {
    const std::string cmd = std::string(FFMPEG) + " -nostdin -y -loglevel error -f lavfi -i " +
                            shell_quote(source + ":duration=" + std::to_string(seconds)) + " -ac " +
                            std::to_string(channels) + " -f " + container + " " + shell_quote(path.string());
    ASSERT_EQ(run_shell(cmd), 0) << cmd;
}

inline void make_sine(const fs::path& path, double seconds, int channels = 1, const std::string& container = "wav") {
    make_audio(path, "sine=frequency=440", seconds, channels, container);
}

inline void make_noise(const fs::path& path, double seconds, int channels = 1, const std::string& container = "wav") {
    make_audio(path, "anoisesrc=color=pink:amplitude=0.3", seconds, channels, container);
}

inline void make_speech(const fs::path& path, const std::string& words) {
    const std::string cmd = "espeak-ng -w " + shell_quote(path.string()) + " " + shell_quote(words);
    ASSERT_EQ(run_shell(cmd), 0) << cmd;
}

// The length that ffmpeg reports for a file, or -1.
inline double media_seconds(const fs::path& path) {
    auto seconds = probe_duration(FFMPEG, path.string());
    return seconds ? *seconds : -1;
}

// What ffmpeg prints about a file's streams ("Audio: mp3, 44100 Hz, stereo, ...").
inline std::string media_description(const fs::path& path) {
    const std::string cmd = std::string(FFMPEG) + " -nostdin -hide_banner -i " + shell_quote(path.string()) + " 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// An executable shell script. The descriptor is close-on-exec so that a child
// spawned meanwhile by another thread cannot keep it open and make exec fail.
inline fs::path write_script(const fs::path& path, const std::string& body) {
    const std::string text = "#!/bin/sh\n" + body + "\n";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
    ::chmod(path.c_str(), 0755);
    return path;
}

inline void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below a folder, relative to it, sorted.
inline std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.push_back(fs::relative(it->path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

struct ProgressEvent {
    std::string id;
    std::string step;
    std::optional<double> percent;
    bool operator==(const ProgressEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ProgressEvent& e) {
    os << "{" << e.id << ", " << e.step << ", ";
    if (e.percent) os << *e.percent;
    else os << "null";
    return os << "}";
}

// The "job-progress" events the app received, decoded.
inline std::vector<ProgressEvent> progress_events(FakeApp& app) {
    std::vector<ProgressEvent> out;
    for (const auto& [name, payload] : app.events()) {
        if (name != "job-progress") continue;
        auto j = nlohmann::json::parse(payload);
        std::optional<double> percent;
        if (!j["percent"].is_null()) percent = j["percent"].get<double>();
        out.push_back({j["id"].get<std::string>(), j["step"].get<std::string>(), percent});
    }
    return out;
}

inline std::vector<std::optional<double>> percents_of(const std::vector<ProgressEvent>& events,
                                                       const std::string& step) {
    std::vector<std::optional<double>> out;
    for (const auto& e : events)
        if (e.step == step) out.push_back(e.percent);
    return out;
}

// A job id no other test uses, so the process-wide stop state never leaks
// between tests.
inline std::string unique_id(const std::string& hint) {
    static std::atomic<int> counter{0};
    return hint + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace qa::testing
