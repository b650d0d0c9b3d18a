/*
 * Prints a SemVer, adding "-pre" and "+build" only when set, and looks up embedded files by exact
 * key, returning null when absent.
 */
#include "shell/context.h"

namespace qa {

std::string SemVer::text() const {
    std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) s += "-" + pre;
    if (!build.empty()) s += "+" + build;
    return s;
}

const EmbeddedFile* EmbeddedAssets::find(std::string_view key) const {
    for (const EmbeddedFile& f : files)
        if (f.key == key) return &f;
    return nullptr;
}

}  // namespace qa
