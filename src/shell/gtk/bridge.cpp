/*
 * Serves page calls made on the app scheme. handle_bridge_request checks the calling view's
 * window, the per-launch key, the POST method and the escaped command name, then parses the body
 * by its Content-Type into the call's payload. Calls that do not come from the app's own page may
 * only name plugin: commands. A GtkResponder is attached to each call and may answer from any
 * thread: each answer is packed into a Pending record and finished on the main context by finish,
 * which adds the cross-origin, no-store and answer-kind headers. A responder destroyed unanswered
 * sends a 500.
 */
#include "shell/gtk/bridge.h"

#include <exception>
#include <string>

#include "shell/fault.h"
#include "shell/gtk/gtk_app.h"
#include "shell/payload.h"

namespace qa::gtk {

namespace {

// Streams body from memory with its exact size as the length; the caller keeps its own reference
// to body.
void finish(WebKitURISchemeRequest* request, guint status, const char* type, GBytes* body) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, type);
    // The headers replace the response's own, content type included.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_set_content_type(headers, type, nullptr);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", APP_ORIGIN);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // WebKit may sniff the content type of a raw answer, so its kind travels
    // in a header of our own.
    soup_message_headers_append(headers, "X-Shell-Answer",
                                std::string_view(type) == "application/octet-stream" ? "bytes" : "json");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// Moves the text to the heap so the GBytes points at its buffer without a copy; the free function
// deletes the string when the last reference is dropped.
GBytes* bytes_of(std::string text) {
    auto* copy = new std::string(std::move(text));
    return g_bytes_new_with_free_func(copy->data(), copy->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
                                      copy);
}

// Finishes the WebKit request on the main thread, whichever thread answers.
class GtkResponder final : public Responder {
public:
    // Holds its own reference on the request until the main-thread callback in send releases it.
    explicit GtkResponder(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
    ~GtkResponder() override {
        // request_ is still set only when no answer was sent, because send clears it, so the 500
        // goes out only for calls left unanswered.
        if (request_) send(500, "application/json", bytes_of("\"the call ended without an answer\""));
    }
    void resolve_json(std::string text) override { send(200, "application/json", bytes_of(std::move(text))); }
    void resolve_bytes(Bytes b) override {
        auto* copy = new Bytes(std::move(b));
        send(200, "application/octet-stream",
             g_bytes_new_with_free_func(copy->data(), copy->size(), [](gpointer p) { delete static_cast<Bytes*>(p); },
                                        copy));
    }
    void reject(std::string text) override { send(400, "application/json", bytes_of(std::move(text))); }

private:
    // One answer in transit to the main thread; it owns a reference on the request and one on the
    // body.
    struct Pending {
        WebKitURISchemeRequest* request;
        guint status;
        const char* type;
        GBytes* body;
    };

    void send(guint status, const char* type, GBytes* body) {
        auto* p = new Pending{request_, status, type, body};
        // Clearing request_ marks the call answered, so the destructor does not answer it again.
        request_ = nullptr;
        // With a null context this targets the default main context: the callback runs at once
        // when that context can be acquired here, and is otherwise queued for the main loop.
        g_main_context_invoke(nullptr, +[](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            finish(p->request, p->status, p->type, p->body);
            // The memory stream took its own reference to the bytes in finish, so this one can be
            // dropped.
            g_bytes_unref(p->body);
            g_object_unref(p->request);
            delete p;
            return G_SOURCE_REMOVE;
        }, p);
    }

    WebKitURISchemeRequest* request_;
};

// Answers at once on the calling thread, with the message encoded as a JSON string.
void refuse(WebKitURISchemeRequest* request, guint status, const std::string& message) {
    finish(request, status, "application/json", bytes_of(compact_json(nlohmann::json(message))));
}

// Reads the whole body synchronously in 64 KiB chunks until a read returns zero or fails; a
// request with no body stream gives an empty string.
std::string read_body(WebKitURISchemeRequest* request) {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    std::string out;
    if (!body) return out;
    char buf[65536];
    gssize n;
    while ((n = g_input_stream_read(body, buf, sizeof buf, nullptr, nullptr)) > 0) out.append(buf, static_cast<std::size_t>(n));
    g_object_unref(body);
    return out;
}

// A missing header yields "", and "" never equals the 32-character bridge key.
std::string header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* v = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return v ? v : "";
}

// Only our windows' pages, holding this launch's key, reach the bridge at all.
Window* calling_window(GtkApp& app, WebKitURISchemeRequest* request) {
    Window* window = app.window_of(webkit_uri_scheme_request_get_web_view(request));
    if (!window || header(request, "X-Shell-Key") != app.bridge_key()) return nullptr;
    return window;
}

// The app's own pages: the window shows one, and the call comes from its origin.
bool from_app_page(WebKitURISchemeRequest* request, const Window& window) {
    // The window must be showing a page under APP_ORIGIN followed by "/".
    const char* page = webkit_web_view_get_uri(window.view);
    const std::string own = std::string(APP_ORIGIN) + "/";
    if (!page || !std::string_view(page).starts_with(own)) return false;
    std::string origin = header(request, "Origin");
    // A request without an Origin header counts as the app's own, as does one whose Origin equals
    // APP_ORIGIN exactly.
    return origin.empty() || origin == APP_ORIGIN;
}

}  // namespace

void handle_bridge_request(GtkApp& app, WebKitURISchemeRequest* request) {
    Window* window = calling_window(app, request);
    if (!window) return refuse(request, 403, "this page may not call the app");
    if (std::string_view(webkit_uri_scheme_request_get_http_method(request)) != "POST")
        return refuse(request, 405, "calls must be POST requests");

    std::string path = webkit_uri_scheme_request_get_path(request);
    // The name follows the "/__ipc__/" prefix, e.g. "/__ipc__/plugin%3Aapp%7Cversion" becomes
    // "plugin:app|version"; invalid escapes give null.
    char* name = g_uri_unescape_string(path.c_str() + std::string_view("/__ipc__/").size(), nullptr);
    if (!name) return refuse(request, 400, "the command name is not valid");
    Invoke call;
    call.command = name;
    g_free(name);
    // Plug-in calls from elsewhere get the grants' refusal; the system's own
    // commands are for the app's pages only.
    const bool own = from_app_page(request, *window);
    // For example, "plugin:app|version" from another origin continues to the grant check, while a
    // bare "greet" is refused here.
    if (!own && !call.command.starts_with("plugin:")) return refuse(request, 403, "this page may not call the app");

    auto payload = parse_payload(header(request, "Content-Type"), read_body(request));
    if (!payload) return refuse(request, 400, payload.error());
    call.payload = std::move(*payload);
    // From here on, the call's answer is sent through the responder, which finishes the request on
    // the main thread.
    call.answer = Answer(std::make_unique<GtkResponder>(request));
    call.app = &app;
    try {
        app.handle_call(call, *window, own);
    } catch (const std::exception& e) {
        // A command that throws goes to fault.
        fault(std::string("a command threw: ") + e.what());
    }
}

}  // namespace qa::gtk
