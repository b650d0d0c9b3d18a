/*
 * Serves files from the asset scope over the "asset" scheme with HTTP range support. A GET whose
 * URL decodes to a path in the scope is opened, checked to be a regular file and sized. The Range
 * header then picks a whole 200 answer, a 206 part read through a bounded stream after a seek, or
 * a 416. Refusals are load errors, not HTTP statuses. Every answer carries the same CORS, range
 * and no-cache headers.
 */
#include "shell/gtk/asset_scheme.h"

#include <string>

#include "shell/asset_scope.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/guard.h"
#include "shell/range.h"

// A filter stream that ends after a set number of bytes, so a part is exactly
// its range even though WebKit reads until the stream ends.
struct QaBoundedStream {
    GFilterInputStream parent;
    // Bytes still allowed through; read and skip subtract only what the base stream actually
    // moved.
    guint64 remaining;
};
struct QaBoundedStreamClass {
    GFilterInputStreamClass parent_class;
};
G_DEFINE_TYPE(QaBoundedStream, qa_bounded_stream, G_TYPE_FILTER_INPUT_STREAM)

static gssize qa_bounded_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                                     GError** error) {
    auto* self = reinterpret_cast<QaBoundedStream*>(stream);
    // A read past the range is cut to what is left; at zero the stream reports end of input, even
    // though the file has more.
    if (count > self->remaining) count = static_cast<gsize>(self->remaining);
    if (count == 0) return 0;
    gssize n = g_input_stream_read(g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream)), buffer, count,
                                   cancellable, error);
    // An error (-1) or the base stream's end (0) leaves remaining untouched.
    if (n > 0) self->remaining -= static_cast<guint64>(n);
    return n;
}

static gssize qa_bounded_stream_skip(GInputStream* stream, gsize count, GCancellable* cancellable, GError** error) {
    auto* self = reinterpret_cast<QaBoundedStream*>(stream);
    if (count > self->remaining) count = static_cast<gsize>(self->remaining);
    if (count == 0) return 0;
    gssize n = g_input_stream_skip(g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream)), count,
                                   cancellable, error);
    if (n > 0) self->remaining -= static_cast<guint64>(n);
    return n;
}

static void qa_bounded_stream_class_init(QaBoundedStreamClass* klass) {
    GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
    input->read_fn = qa_bounded_stream_read;
    input->skip = qa_bounded_stream_skip;
}

// Zero until bounded_stream sets the length, so a stream made any other way ends at once.
static void qa_bounded_stream_init(QaBoundedStream* self) { self->remaining = 0; }

namespace qa::gtk {

namespace {

GInputStream* bounded_stream(GInputStream* base, guint64 length) {
    // The filter stream holds its own reference to base, which lets serve drop its reference after
    // making the part.
    auto* s = static_cast<QaBoundedStream*>(g_object_new(qa_bounded_stream_get_type(), "base-stream", base, nullptr));
    s->remaining = length;
    return G_INPUT_STREAM(s);
}

// A refused request is a failed load for the page, not an HTTP answer.
void refuse(WebKitURISchemeRequest* request, GQuark domain, int code, const std::string& why) {
    GError* error = g_error_new_literal(domain, code, why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// The data argument is null, so the type is guessed from the file name alone.
std::string mime_type(const std::string& path) {
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    gchar* mime = g_content_type_get_mime_type(type);
    std::string out = mime ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
    return out;
}

SoupMessageHeaders* answer_headers() {
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(h, "Accept-Ranges", "bytes");
    // Loads from the app's page are cross-origin, so that origin is allowed and the range headers
    // are exposed to its scripts.
    soup_message_headers_append(h, "Access-Control-Allow-Origin", APP_ORIGIN);
    soup_message_headers_append(h, "Access-Control-Expose-Headers", "Accept-Ranges, Content-Length, Content-Range");
    soup_message_headers_append(h, "Cache-Control", "no-cache");
    return h;
}

// The headers go to the response in place of its own; the caller still owns and unrefs the body.
void finish(WebKitURISchemeRequest* request, GInputStream* body, guint64 length, guint status, const char* reason,
            const std::string& type, SoupMessageHeaders* headers) {
    // These headers replace the response's own, content type included.
    soup_message_headers_set_content_length(headers, static_cast<goffset>(length));
    soup_message_headers_set_content_type(headers, type.c_str(), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, static_cast<gint64>(length));
    webkit_uri_scheme_response_set_status(response, status, reason);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void serve(const GtkApp& app, WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::string_view(method) != "GET")
        return refuse(request, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "the asset scheme answers GET requests only");
    auto path = asset_url_path(webkit_uri_scheme_request_get_uri(request));
    if (!path || !app.asset_scope().contains(*path))
        return refuse(request, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "the file is not in the asset scope");

    GFile* file = g_file_new_for_path(path->c_str());
    GError* error = nullptr;
    GFileInputStream* in = g_file_read(file, nullptr, &error);
    g_object_unref(file);
    if (!in) {
        std::string why = error->message;
        // Errors from other domains become a generic failure, so every refusal stays in the GIO
        // error domain.
        int code = error->domain == G_IO_ERROR ? error->code : G_IO_ERROR_FAILED;
        g_error_free(error);
        return refuse(request, G_IO_ERROR, code, why);
    }
    // Asked of the open stream, so type and size belong to the file just opened; a failed query is
    // refused like a non-regular file.
    GFileInfo* info = g_file_input_stream_query_info(
        in, G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_TYPE, nullptr, nullptr);
    if (!info || g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR) {
        if (info) g_object_unref(info);
        g_object_unref(in);
        return refuse(request, G_IO_ERROR, G_IO_ERROR_NOT_REGULAR_FILE, "the asset is not a regular file");
    }
    const auto size = static_cast<std::uint64_t>(g_file_info_get_size(info));
    g_object_unref(info);

    SoupMessageHeaders* headers = answer_headers();
    SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
    const char* range_header = asked ? soup_message_headers_get_one(asked, "Range") : nullptr;
    // Missing request headers or a missing Range header are passed to the parser as empty text.
    const RangeRequest range = parse_range(range_header ? range_header : "", size);

    if (range.kind == RangeRequest::Unsatisfiable) {
        g_object_unref(in);
        // The 416 answer carries the file's size in Content-Range and has an empty body, so the
        // opened file is released first.
        soup_message_headers_append(headers, "Content-Range", unsatisfied_range(size).c_str());
        GInputStream* empty = g_memory_input_stream_new();
        finish(request, empty, 0, 416, "Range Not Satisfiable", "text/plain", headers);
        g_object_unref(empty);
        return;
    }
    if (range.kind == RangeRequest::Whole) {
        finish(request, G_INPUT_STREAM(in), size, 200, "OK", mime_type(*path), headers);
        g_object_unref(in);
        return;
    }
    // Seeking first makes the bounded stream's first byte the range's first: "bytes=100-199" seeks
    // to 100 and lets 100 bytes through.
    if (!g_seekable_seek(G_SEEKABLE(in), static_cast<goffset>(range.range.start), G_SEEK_SET, nullptr, &error)) {
        std::string why = error->message;
        g_error_free(error);
        g_object_unref(in);
        // This path never reaches finish, so headers must be freed here.
        soup_message_headers_unref(headers);
        return refuse(request, G_IO_ERROR, G_IO_ERROR_FAILED, why);
    }
    GInputStream* part = bounded_stream(G_INPUT_STREAM(in), range.range.length);
    // The part keeps its own reference to in, so the file stays open for the response.
    g_object_unref(in);
    soup_message_headers_append(headers, "Content-Range", content_range(range.range, size).c_str());
    finish(request, part, range.range.length, 206, "Partial Content", mime_type(*path), headers);
    g_object_unref(part);
}

}  // namespace

void register_asset_scheme(GtkApp& app, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(
        context, "asset",
        +[](WebKitURISchemeRequest* request, gpointer data) {
            guarded("the asset scheme", [&] { serve(*static_cast<const GtkApp*>(data), request); });
        },
        &app, nullptr);
    // Media elements of the app's page load from here, and the page may fetch.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");
}

}  // namespace qa::gtk
