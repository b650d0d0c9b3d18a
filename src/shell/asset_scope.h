// The files the asset scheme may serve: exactly the paths added (picked in the
// open dialog, dropped on the window, reported as outputs by a run). The scope
// only grows; it is shared between the main thread and the job threads.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qa {

inline constexpr std::string_view ASSET_URL_PREFIX = "asset://localhost/";

class AssetScope {
public:
    void allow(std::string path);
    // Exact comparison: no normalising, so "/a/../b" is not "/b".
    bool contains(std::string_view path) const;

private:
    mutable std::mutex mu_;
    std::set<std::string, std::less<>> paths_;
};

// The path of "asset://localhost/" + percent-encoded path, as the page's
// convertFileSrc forms it; query and fragment are not part of it. Nothing for
// another form, a bad escape, an escaped NUL or a relative path.
std::optional<std::string> asset_url_path(std::string_view url);

}  // namespace qa
