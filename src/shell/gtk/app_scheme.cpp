/*
 * Serves the app's own URI scheme to WebKit by routing each request on its path. Paths under
 * "/__ipc__/" go to the command bridge; every other path names an embedded front-end file. Those
 * files are stored Brotli-compressed with their served size and decompressed into a fresh buffer
 * per request. Misses and damaged files get plain-text status answers. The scheme is registered as
 * secure and CORS-enabled.
 */
#include "shell/gtk/app_scheme.h"

#include <brotli/decode.h>

#include <string>
#include <string_view>

#include "shell/gtk/bridge.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/guard.h"

namespace qa::gtk {

namespace {

// Matching is by suffix in table order: "/app.js" gives text/javascript, and an unknown extension
// gives octet-stream.
const char* content_type(std::string_view key) {
    struct Type {
        std::string_view ext, type;
    };
    static constexpr Type types[] = {
        {".html", "text/html"},      {".js", "text/javascript"}, {".css", "text/css"},
        {".svg", "image/svg+xml"},   {".png", "image/png"},      {".json", "application/json"},
        {".woff2", "font/woff2"},    {".ico", "image/x-icon"},
    };
    for (const Type& t : types)
        if (key.ends_with(t.ext)) return t.type.data();
    return "application/octet-stream";
}

void finish_status(WebKitURISchemeRequest* request, guint status, const char* text) {
    // The stream gets its own g_strdup copy, freed with g_free; a length of -1 means
    // NUL-terminated text and an unknown response size.
    GInputStream* body = g_memory_input_stream_new_from_data(g_strdup(text), -1, g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, -1);
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

void serve_file(const GtkApp& app, WebKitURISchemeRequest* request, std::string key) {
    // "/" and an empty path both map to the start page.
    if (key == "/" || key.empty()) key = "/index.html";
    const EmbeddedFile* file = app.context().assets.find(key);
    if (!file) return finish_status(request, 404, "not found");

    // At least one byte is allocated, so a zero-size file still gets a non-null buffer.
    auto* out = static_cast<uint8_t*>(g_malloc(file->served_size ? file->served_size : 1));
    std::size_t size = file->served_size;
    // size starts as the buffer's capacity and comes back as the bytes written; any other count
    // than served_size counts as damage.
    if (BrotliDecoderDecompress(file->brotli.size(), file->brotli.data(), &size, out) != BROTLI_DECODER_RESULT_SUCCESS ||
        size != file->served_size) {
        g_free(out);
        return finish_status(request, 500, "embedded file is damaged");
    }
    // The stream takes ownership of out and frees it with g_free.
    GInputStream* body = g_memory_input_stream_new_from_data(out, static_cast<gssize>(size), g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(response, content_type(key));
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    guarded("the app scheme", [&] {
        auto& app = *static_cast<GtkApp*>(data);
        std::string path = webkit_uri_scheme_request_get_path(request);
        constexpr std::string_view ipc = "/__ipc__/";
        if (path.starts_with(ipc)) return handle_bridge_request(app, request);
        serve_file(app, request, path);
    });
}

}  // namespace

void register_app_scheme(GtkApp& app, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, APP_SCHEME, on_request, &app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, APP_SCHEME);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, APP_SCHEME);
}

}  // namespace qa::gtk
