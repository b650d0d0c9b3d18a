// What the end-to-end tests need of the X desktop around the app.
//
//   x-desktop drag TITLE X Y drop|leave PATH...
//     Drags local files over a window through the X drag-and-drop protocol
//     (XDND), the way a file manager does, then drops them or leaves again.
//     TITLE names the target toplevel; X Y is the first point, in that
//     window's coordinates, and each further move goes 10 pixels right and
//     down. Prints "status accept|refuse" for each move the target answers
//     and "finished accept|refuse" after a drop; fails when it does not answer.
//   x-desktop wait TITLE
//     Waits up to 10 seconds for a window with that title to exist.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Display* dpy;
Window source;
std::string uri_list;

Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

bool has_title(Window w, const std::string& title) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool match = false;
    if (XGetWindowProperty(dpy, w, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        match = title == reinterpret_cast<char*>(data);
        XFree(data);
    }
    return match;
}

Window find_window(Window w, const std::string& title) {
    if (has_title(w, title)) return w;
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = None;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && found == None; ++i) found = find_window(children[i], title);
        if (children) XFree(children);
    }
    return found;
}

void send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy;
    e.xclient.window = target;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XFlush(dpy);
}

// Hands the file list to whoever asks for the drag's data.
void answer_selection(const XSelectionRequestEvent& req) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    reply.xselection.property = None;
    if (req.target == atom("text/uri-list")) {
        Atom property = req.property == None ? req.target : req.property;
        XChangeProperty(dpy, req.requestor, property, req.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri_list.data()), static_cast<int>(uri_list.size()));
        reply.xselection.property = property;
    }
    XSendEvent(dpy, req.requestor, False, NoEventMask, &reply);
    XFlush(dpy);
}

// Serves selection requests until a client message of the given type arrives.
bool wait_for(const char* type, XClientMessageEvent& out) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == SelectionRequest) answer_selection(e.xselectionrequest);
            if (e.type == ClientMessage && e.xclient.message_type == atom(type)) {
                out = e.xclient;
                return true;
            }
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 50);
    }
    return false;
}

std::string file_uri(const std::string& path) {
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

int drag(int argc, char** argv) {
    if (argc < 7) return std::fprintf(stderr, "usage: x-desktop drag TITLE X Y drop|leave PATH...\n"), 2;
    const std::string title = argv[2], mode = argv[5];
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    for (int i = 6; i < argc; ++i) uri_list += file_uri(argv[i]) + "\r\n";

    const Window root = DefaultRootWindow(dpy);
    const Window target = find_window(root, title);
    if (target == None) return std::fprintf(stderr, "no window titled %s\n", title.c_str()), 1;
    source = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy, atom("XdndSelection"), source, CurrentTime);

    constexpr long VERSION = 5;
    send(target, "XdndEnter", VERSION << 24, static_cast<long>(atom("text/uri-list")), None, None);
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(dpy, target, root, x, y, &rx, &ry, &child);
    for (int step = 0; step < 3; ++step) {
        const long at = (static_cast<long>(rx + 10 * step) << 16) | (ry + 10 * step);
        send(target, "XdndPosition", 0, at, CurrentTime, static_cast<long>(atom("XdndActionCopy")));
        XClientMessageEvent status;
        if (!wait_for("XdndStatus", status)) return std::fprintf(stderr, "no status\n"), 1;
        std::printf("status %s\n", (status.data.l[1] & 1) ? "accept" : "refuse");
    }
    if (mode == "leave") {
        send(target, "XdndLeave", 0, 0, 0, 0);
    } else {
        send(target, "XdndDrop", 0, CurrentTime, 0, 0);
        XClientMessageEvent finished;
        if (!wait_for("XdndFinished", finished)) return std::fprintf(stderr, "no finish\n"), 1;
        std::printf("finished %s\n", (finished.data.l[1] & 1) ? "accept" : "refuse");
    }
    return 0;
}

int wait(const std::string& title) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (find_window(DefaultRootWindow(dpy), title) == None) {
        if (std::chrono::steady_clock::now() > end)
            return std::fprintf(stderr, "no window titled %s\n", title.c_str()), 1;
        poll(nullptr, 0, 100);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 2 ? argv[1] : "";
    if (verb != "drag" && verb != "wait") return std::fprintf(stderr, "usage: x-desktop drag|wait TITLE ...\n"), 2;
    dpy = XOpenDisplay(nullptr);
    if (!dpy) return std::fprintf(stderr, "no display\n"), 1;
    const int status = verb == "drag" ? drag(argc, argv) : wait(argv[2]);
    std::fflush(stdout);
    XCloseDisplay(dpy);
    return status;
}
