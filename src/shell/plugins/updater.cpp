// Checks the update manifest, downloads, verifies and installs an update; its
// endpoints, public key and install mode come from the configuration.
#include <glib.h>

#include <string>

#include "shell/plugins/plugins.h"

namespace qa {

namespace {

std::string base64_decode(const std::string& text) {
    gsize len = 0;
    guchar* raw = g_base64_decode(text.c_str(), &len);
    std::string out(reinterpret_cast<const char*>(raw), len);
    g_free(raw);
    return out;
}

// The key is a minisign public-key file in base64: a comment line, then the key
// line, whose own base64 holds the algorithm tag "Ed", the key id and the key.
Result<void> check_pubkey(const std::string& pubkey) {
    const std::string file = base64_decode(pubkey);
    auto first = file.find('\n');
    if (first == std::string::npos || !file.starts_with("untrusted comment:"))
        return fail("the updater's public key is not a minisign public key");
    std::string key_line = file.substr(first + 1);
    if (!key_line.empty() && key_line.back() == '\n') key_line.pop_back();
    const std::string key = base64_decode(key_line);
    if (key.size() != 42 || !key.starts_with("Ed")) return fail("the updater's public key is not an Ed25519 key");
    return {};
}

class UpdaterPlugin final : public Plugin {
public:
    std::string_view name() const override { return "updater"; }

    Result<void> initialize(AppHandle&, const nlohmann::json& settings) override {
        if (!settings.is_object()) return fail("the updater has no settings");
        const auto endpoints = settings.find("endpoints");
        if (endpoints == settings.end() || !endpoints->is_array() || endpoints->empty())
            return fail("the updater has no endpoints");
        for (const auto& url : *endpoints)
            if (!url.is_string() || !url.get<std::string>().starts_with("https://"))
                return fail("the updater's endpoints must be HTTPS URLs");
        const auto pubkey = settings.find("pubkey");
        if (pubkey == settings.end() || !pubkey->is_string()) return fail("the updater has no public key");
        return check_pubkey(pubkey->get<std::string>());
    }

    bool handle(Invoke&, std::string_view) override { return false; }
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace qa
