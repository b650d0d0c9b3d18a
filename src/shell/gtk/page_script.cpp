#include "shell/gtk/page_script.h"

#include "shell/gtk/gtk_app.h"

namespace qa::gtk {

namespace {

// The bridge object. Calls go to the app's own scheme as POST requests whose
// body is the JSON argument object (or raw bytes), with the per-launch key.
// Events named on listen() arrive through __deliver; the shell's own are
// "drag-enter", "drag-over", "drag-drop" and "drag-leave" (see drop.h).
constexpr const char* SCRIPT = R"js(
(() => {
  const KEY = "@KEY@";
  const handlers = new Map();
  let nextHandler = 1;

  async function invoke(cmd, args = {}) {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const res = await fetch("/__ipc__/" + encodeURIComponent(cmd), {
      method: "POST",
      headers: {
        "Content-Type": raw ? "application/octet-stream" : "application/json",
        "X-Shell-Key": KEY,
      },
      body: raw ? args : JSON.stringify(args === undefined ? {} : args),
    });
    if (res.headers.get("X-Shell-Answer") === "bytes") {
      if (res.ok) return await res.arrayBuffer();
      throw new Error("unexpected bytes in an error answer");
    }
    const value = JSON.parse(await res.text());
    if (!res.ok) throw value;
    return value;
  }

  async function listen(event, handler) {
    const id = nextHandler++;
    handlers.set(id, { event, handler });
    await invoke("plugin:event|listen", { event, handler: id });
    return async () => {
      handlers.delete(id);
      await invoke("plugin:event|unlisten", { event, eventId: id });
    };
  }

  function deliver(event, payload) {
    for (const [id, h] of handlers) {
      if (h.event === event) {
        try {
          h.handler({ event, id, payload });
        } catch (e) {
          console.error(e);
        }
      }
    }
  }

  // The URL under which the asset scheme serves a local file in its scope.
  function convertFileSrc(path) {
    return "asset://localhost/" + encodeURIComponent(path);
  }

  Object.defineProperty(window, "__shell__", {
    value: Object.freeze({ invoke, listen, convertFileSrc, __deliver: deliver }),
    writable: false,
    configurable: false,
  });
})();
)js";

}  // namespace

WebKitUserScript* make_page_script(const std::string& bridge_key) {
    std::string source = SCRIPT;
    source.replace(source.find("@KEY@"), 5, bridge_key);
    const std::string pattern = std::string(APP_ORIGIN) + "/*";
    const char* allow[] = {pattern.c_str(), nullptr};
    return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
}

}  // namespace qa::gtk
