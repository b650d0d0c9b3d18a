// The URLs the opener may hand to the desktop: a list of patterns, each
// matched against the whole URL with its scheme in lower case.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace qa {

class UrlScope {
public:
    // The scope as the permission table holds it: [{"url": pattern}, ...];
    // null is the empty scope.
    static Result<UrlScope> from_json(const nlohmann::json& scope);

    // A URL needs a scheme and no control characters, and must match a pattern.
    bool allows(std::string_view url) const;

private:
    std::vector<std::string> patterns_;
};

}  // namespace qa
