/*
 * Builds the shell's Context from compiled-in JSON: configuration fields, the window list, the
 * development address, external binaries, plug-in settings, package information, permissions and
 * the icon. Values that parse but break a rule end the process through fault, and nlohmann's at()
 * and get<> throw on a missing key or a wrong type.
 */
#include "lib/app_context.h"

#include "lib/config_data.h"
#include "lib/semver.h"
#include "shell/fault.h"

namespace qa {

namespace {

// The development address must be an http(s) URL with a host.
bool is_http_url(const std::string& url) {
    for (std::string_view scheme : {"http://", "https://"})
        if (url.starts_with(scheme) && url.size() > scheme.size() && url[scheme.size()] != '/') return true;
    return false;
}

}  // namespace

Context build_app_context(EmbeddedAssets embedded_files) {
    const auto config = nlohmann::json::parse(app_config_json());
    Context ctx;

    ctx.product_name = config.at("productName").get<std::string>();
    ctx.identifier = config.at("identifier").get<std::string>();
    for (const auto& w : config.at("app").at("windows")) {
        ctx.windows.push_back(WindowConfig{
            .label = w.at("label").get<std::string>(),
            .url = w.at("url").get<std::string>(),
            .title = w.at("title").get<std::string>(),
            .width = w.at("width").get<int>(),
            .height = w.at("height").get<int>(),
            .min_width = w.at("minWidth").get<int>(),
            .min_height = w.at("minHeight").get<int>(),
        });
    }
    ctx.dev_url = config.at("build").at("devUrl").get<std::string>();
    if (!is_http_url(ctx.dev_url)) fault("the development address is not a URL: " + ctx.dev_url);
    ctx.external_bins = config.at("bundle").at("externalBin").get<std::vector<std::string>>();
    // Each plug-in's settings are stored as its raw JSON value under its name.
    for (const auto& [name, settings] : config.at("plugins").items()) ctx.plugin_settings[name] = settings;

    ctx.assets = embedded_files;

    // A version string that is not semantic versioning ends the process with the parser's message.
    auto version = parse_semver(config.at("version").get<std::string>());
    if (!version) fault(version.error());
    const auto& package = config.at("package");
    ctx.package = PackageInfo{
        .name = ctx.product_name,
        .version = *version,
        .authors = package.at("authors").get<std::string>(),
        .description = package.at("description").get<std::string>(),
        .package_name = package.at("packageName").get<std::string>(),
    };

    auto permissions = Permissions::from_table(nlohmann::json::parse(permissions_json()));
    if (!permissions) fault(permissions.error());
    ctx.permissions = std::move(*permissions);

    ctx.icon = Icon{.width = 32, .height = 32, .rgba = default_window_icon_rgba()};
    // 32 x 32 pixels at 4 bytes each is 4096 bytes; any other length ends the process.
    if (ctx.icon.rgba.size() != 32 * 32 * 4) fault("the window icon is not 32 x 32 RGBA");
    return ctx;
}

}  // namespace qa
