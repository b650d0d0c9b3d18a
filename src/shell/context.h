// The application context the shell is built from: configuration, package
// information, window icon, the window's permissions and the embedded
// front-end files.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/permissions.h"

namespace qa {

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre, build;
    std::string text() const;
};

struct WindowConfig {
    std::string label;
    std::string url;  // start page, relative to the app's own origin
    std::string title;
    int width = 0, height = 0;
    int min_width = 0, min_height = 0;
};

struct EmbeddedFile {
    std::string_view key;  // "/index.html", "/assets/…"
    std::span<const std::uint8_t> brotli;
    std::size_t served_size;
};

struct EmbeddedAssets {
    std::span<const EmbeddedFile> files;
    std::span<const std::string_view> script_hashes;  // "'sha256-…'"
    const EmbeddedFile* find(std::string_view key) const;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct Icon {
    int width = 0, height = 0;
    std::span<const std::uint8_t> rgba;
};

struct Context {
    std::string product_name;
    std::string identifier;
    std::vector<WindowConfig> windows;
    std::string dev_url;
    std::vector<std::string> external_bins;
    std::map<std::string, nlohmann::json> plugin_settings;
    EmbeddedAssets assets;
    PackageInfo package;
    Permissions permissions;
    Icon icon;
};

}  // namespace qa
