/*
 * Turns drags of local files over a web view into page events. deliver_file_drops adds URI targets
 * to the view and connects four handlers that share one DropState, which the view owns. A motion
 * on a new drag that offers text/uri-list asks for its data, and on_data then marks the drag
 * Refused when it holds no local paths or Entered otherwise, emitting drag-enter. If the drop
 * arrived first, on_data completes it instead. A leave is delayed to an idle callback so that a
 * drop in the same turn cancels it, and complete_drop adds the paths to the asset scope, emits
 * drag-drop or drag-leave and finishes the drag.
 */
#include "shell/gtk/drop.h"

#include <string>
#include <vector>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/guard.h"
#include "shell/json_text.h"

namespace qa::gtk {

namespace {

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

// One drag over the view at a time. GTK announces a drop with a leave first,
// so a leave is only passed on when no drop follows it in the same turn.
struct DropState {
    GtkApp* app = nullptr;
    GdkDragContext* drag = nullptr;
    // Asking: the file list has been requested but not yet received; Entered: it holds local paths
    // and events flow; Refused: it holds none, so motions are answered with no action.
    enum Phase { Asking, Entered, Refused } phase = Asking;
    bool dropping = false;
    // The drop's timestamp, passed later to gtk_drag_finish.
    guint32 drop_time = 0;
    std::vector<std::string> paths;
    int x = 0, y = 0;
    // The id of the pending idle leave, or 0 when none is pending.
    guint leave_source = 0;

    void cancel_leave() {
        if (leave_source) g_source_remove(leave_source);
        leave_source = 0;
    }
    // Drops the drag reference and any pending leave; x, y and drop_time are left as they are.
    void reset() {
        cancel_leave();
        if (drag) g_object_unref(drag);
        drag = nullptr;
        phase = Asking;
        dropping = false;
        paths.clear();
    }
    ~DropState() { reset(); }
};

ordered_json position(const DropState& s) { return ordered_json{{"x", s.x}, {"y", s.y}}; }

void send(DropState& s, const char* event, const ordered_json& payload) { s.app->emit(event, compact_json(payload)); }

ordered_json with_paths(const DropState& s) {
    ordered_json paths = ordered_json::array();
    for (const std::string& p : s.paths) paths.push_back(p);
    return ordered_json{{"paths", paths}, {"position", position(s)}};
}

bool offers_files(GdkDragContext* drag) {
    for (GList* t = gdk_drag_context_list_targets(drag); t; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
    return false;
}

// Copy when the source offers it, otherwise whatever action the source suggests.
GdkDragAction copy_or_suggested(GdkDragContext* drag) {
    return (gdk_drag_context_get_actions(drag) & GDK_ACTION_COPY) ? GDK_ACTION_COPY
                                                                    : gdk_drag_context_get_suggested_action(drag);
}

std::vector<std::string> local_paths(GtkSelectionData* data) {
    std::vector<std::string> out;
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** u = uris; u && *u; ++u) {
        gchar* host = nullptr;
        gchar* path = g_filename_from_uri(*u, &host, nullptr);
        if (path && (!host || g_strcmp0(host, "localhost") == 0)) out.emplace_back(path);
        g_free(path);
        g_free(host);
    }
    g_strfreev(uris);
    return out;
}

void complete_drop(DropState& s) {
    const bool any = !s.paths.empty();
    if (any) {
        for (const std::string& p : s.paths) s.app->allow_asset(p);
        send(s, "drag-drop", with_paths(s));
    } else if (s.phase == DropState::Entered) {
        send(s, "drag-leave", nullptr);
    }
    // Success is reported only when paths were delivered; FALSE means the source must not delete
    // its files.
    gtk_drag_finish(s.drag, any, FALSE, s.drop_time);
    s.reset();
}

gboolean on_motion(GtkWidget* view, GdkDragContext* drag, gint x, gint y, guint time, DropState* s) {
    return guarded("a drag over the view", [&]() -> gboolean {
        // Returning FALSE leaves the drag to WebKit.
        if (!offers_files(drag)) return FALSE;  // WebKit's own drags, such as selected text
        s->cancel_leave();
        // A new drag context discards the old state and asks for its file list, staying in Asking
        // until on_data answers.
        if (s->drag != drag) {
            s->reset();
            s->drag = GDK_DRAG_CONTEXT(g_object_ref(drag));
            gtk_drag_get_data(view, drag, uri_list(), time);
        }
        s->x = x;
        s->y = y;
        if (s->phase == DropState::Refused) {
            // An action of 0 tells the source nothing can be dropped here; TRUE still keeps WebKit
            // out of this drag.
            gdk_drag_status(drag, static_cast<GdkDragAction>(0), time);
            return TRUE;
        }
        gdk_drag_status(drag, copy_or_suggested(drag), time);
        // Motions made while the file list is pending update the position without an event.
        if (s->phase == DropState::Entered) send(*s, "drag-over", ordered_json{{"position", position(*s)}});
        return TRUE;
    });
}

void on_data(GtkWidget* view, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint, DropState* s) {
    guarded("dropped data", [&] {
        // Only the answer to this shell's own uri-list request is handled; other data goes on to
        // WebKit.
        if (drag != s->drag || gtk_selection_data_get_target(data) != uri_list()) return;
        // Stops WebKit's handler, which would otherwise navigate to the dropped file.
        g_signal_stop_emission_by_name(view, "drag-data-received");
        // A drag's file list is taken only once.
        if (s->phase != DropState::Asking) return;
        s->paths = local_paths(data);
        // The drop came while the list was pending, so the list now completes it.
        if (s->dropping) return complete_drop(*s);
        if (s->paths.empty()) {
            s->phase = DropState::Refused;
            return;
        }
        s->phase = DropState::Entered;
        send(*s, "drag-enter", with_paths(*s));
    });
}

void on_leave(GtkWidget* view, GdkDragContext* drag, guint, DropState* s) {
    guarded("a drag leaving the view", [&] {
        if (drag != s->drag) return;
        g_signal_stop_emission_by_name(view, "drag-leave");
        s->cancel_leave();
        // The leave is held until the loop is idle, because GTK sends a leave just before a drop.
        s->leave_source = g_idle_add(
            +[](gpointer data) -> gboolean {
                auto* s = static_cast<DropState*>(data);
                s->leave_source = 0;
                guarded("a drag that left", [&] {
                    // A drop began in between, and complete_drop ends the drag instead.
                    if (s->dropping) return;
                    if (s->phase == DropState::Entered) send(*s, "drag-leave", nullptr);
                    s->reset();
                });
                return G_SOURCE_REMOVE;
            },
            s);
    });
}

gboolean on_drop(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time, DropState* s) {
    return guarded("a drop on the view", [&]() -> gboolean {
        // Drops of drags this code did not take, such as WebKit's own, return FALSE and go to
        // WebKit.
        if (drag != s->drag) return FALSE;
        s->cancel_leave();
        s->dropping = true;
        s->drop_time = time;
        s->x = x;
        s->y = y;
        // While the files are still being asked for, the answer completes the drop.
        if (s->phase != DropState::Asking) complete_drop(*s);
        return TRUE;
    });
}

}  // namespace

void deliver_file_drops(GtkApp& app, WebKitWebView* view) {
    GtkWidget* widget = GTK_WIDGET(view);
    // The view is WebKit's drop site already; files are added to what it takes.
    if (!gtk_drag_dest_get_target_list(widget))
        gtk_drag_dest_set(widget, static_cast<GtkDestDefaults>(0), nullptr, 0, GDK_ACTION_COPY);
    // Adds text/uri-list and the other URI targets to the view's target list.
    gtk_drag_dest_add_uri_targets(widget);

    auto* state = new DropState;
    state->app = &app;
    // The view deletes the state when it is finalized, and the destructor removes any pending idle
    // leave, which holds a raw pointer to it.
    g_object_set_data_full(G_OBJECT(view), "qa-drop-state", state,
                           [](gpointer p) { delete static_cast<DropState*>(p); });
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
}

}  // namespace qa::gtk
