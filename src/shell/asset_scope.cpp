/*
 * Keeps the set of servable paths behind a mutex and turns asset URLs back into file paths.
 * asset_url_path strips the prefix, drops any query and fragment, and percent-decodes byte by
 * byte.
 */
#include "shell/asset_scope.h"

namespace qa {

void AssetScope::allow(std::string path) {
    std::lock_guard lock(mu_);
    paths_.insert(std::move(path));
}

bool AssetScope::contains(std::string_view path) const {
    std::lock_guard lock(mu_);
    return paths_.find(path) != paths_.end();
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> asset_url_path(std::string_view url) {
    if (!url.starts_with(ASSET_URL_PREFIX)) return std::nullopt;
    std::string_view encoded = url.substr(ASSET_URL_PREFIX.size());
    encoded = encoded.substr(0, encoded.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        // A '%' needs two characters after it, so "%4" at the end is refused.
        if (i + 2 >= encoded.size()) return std::nullopt;
        int hi = hex_digit(encoded[i + 1]), lo = hex_digit(encoded[i + 2]);
        // "%2F" decodes to 2*16+15 = 47, which is '/'; "%00" is refused so no NUL reaches the
        // path.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    if (!path.starts_with('/')) return std::nullopt;
    return path;
}

}  // namespace qa
