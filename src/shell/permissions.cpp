/*
 * Builds the permission lookup from a JSON table and answers access checks. resolve expands each
 * capability's permission names into their command lists. It files a copy of the capability's
 * Grant under every resulting "plugin:{plugin}|{command}" key, so one key can carry several
 * grants, and copies the scopes per plug-in. from_table turns JSON access and type exceptions into
 * failures. allows succeeds when any grant for the key admits the page kind and has a window
 * pattern matching the label.
 */
#include "shell/permissions.h"

#include <algorithm>
#include <exception>

#include "shell/pattern.h"

namespace qa {

namespace {

Result<void> resolve(const nlohmann::json& table, std::map<std::string, std::vector<Grant>, std::less<>>& grants,
                            std::map<std::string, nlohmann::json, std::less<>>& scopes) {
    const auto& named = table.at("permissions");
    for (const auto& capability : table.at("capabilities")) {
        Grant grant{
            .windows = capability.at("windows").get<std::vector<std::string>>(),
            .app_pages_only = capability.at("appPagesOnly").get<bool>(),
        };
        for (const auto& id : capability.at("permissions")) {
            const std::string name = id.get<std::string>();
            // The plug-in is the text before the first colon: "dialog:default" gives "dialog". A
            // name without a colon fails as undefined even if the table lists it.
            const std::size_t colon = name.find(':');
            auto commands = named.find(name);
            if (colon == std::string::npos || commands == named.end())
                return fail("the permission " + name + " is not defined");
            const std::string plugin = name.substr(0, colon);
            // Each command under the named permission becomes a key: "open" gives
            // "plugin:dialog|open".
            for (const auto& command : *commands)
                grants["plugin:" + plugin + "|" + command.get<std::string>()].push_back(grant);
        }
    }
    if (auto s = table.find("scopes"); s != table.end())
        for (const auto& [plugin, scope] : s->items()) scopes[plugin] = scope;
    return {};
}

}  // namespace

Result<Permissions> Permissions::from_table(const nlohmann::json& table) {
    Permissions out;
    try {
        // The at() and get<>() calls throw on missing or mistyped entries, and the catch below
        // reports those as a malformed table.
        if (auto r = resolve(table, out.grants_, out.scopes_); !r) return fail(r.error());
    } catch (const std::exception& e) {
        return fail(std::string("the permission table is malformed: ") + e.what());
    }
    return out;
}

bool Permissions::allows(std::string_view key, std::string_view window, bool from_app_page) const {
    auto it = grants_.find(key);
    // A key with no grant is refused for every window.
    if (it == grants_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const Grant& g) {
        // An app-pages-only grant is skipped for other pages, but another grant on the same key
        // can still allow the call.
        if (g.app_pages_only && !from_app_page) return false;
        return std::any_of(g.windows.begin(), g.windows.end(),
                           [&](const std::string& w) { return matches_pattern(w, window); });
    });
}

const nlohmann::json& Permissions::scope(std::string_view plugin) const {
    // A static null is returned by reference, so callers always get an object that outlives the
    // call.
    static const nlohmann::json none;
    auto it = scopes_.find(plugin);
    return it == scopes_.end() ? none : it->second;
}

}  // namespace qa
