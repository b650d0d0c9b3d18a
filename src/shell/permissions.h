// The window's grants: which "plugin:{name}|{command}" keys a page may call,
// from which windows and pages, plus each plug-in's own scope.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace qa {

struct Grant {
    std::vector<std::string> windows;  // label patterns
    bool app_pages_only = true;        // refused to pages not served by the app itself
};

class Permissions {
public:
    // Resolves the table of config/permissions.json: the named permissions
    // ("{plug-in}:{set}" -> commands), the capabilities that give windows a
    // list of them, and the plug-ins' scopes. A name that is not defined, or a
    // malformed entry, fails.
    static Result<Permissions> from_table(const nlohmann::json& table);

    // Whether a grant covers the key for the calling window and page.
    bool allows(std::string_view key, std::string_view window, bool from_app_page) const;

    // The scope that holds for every command of a plug-in; null when none.
    const nlohmann::json& scope(std::string_view plugin) const;

private:
    std::map<std::string, std::vector<Grant>, std::less<>> grants_;
    std::map<std::string, nlohmann::json, std::less<>> scopes_;
};

}  // namespace qa
