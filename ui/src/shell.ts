// The page's one way to the desktop shell: every component goes through here,
// never through window.__shell__ directly.

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

type Unlisten = () => Promise<void>;

interface ShellBridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent<unknown>) => void): Promise<Unlisten>;
  convertFileSrc?(path: string): string;
}

declare global {
  interface Window {
    __shell__?: ShellBridge;
  }
}

// The shell injects its bridge before any of the page's scripts and never
// removes it, so whether the page runs in the app's window is known at load.
const bridge = window.__shell__;
export const inShell = bridge !== undefined;

/**
 * Calls a command of the back end or of a shell plug-in. Resolves to the parsed
 * JSON answer (an ArrayBuffer for raw bytes) and rejects with the error value;
 * outside the shell every command fails.
 */
export function invoke<T>(cmd: string, args?: Record<string, unknown> | ArrayBuffer | ArrayBufferView): Promise<T> {
  if (!bridge) return Promise.reject(`Command ${cmd} needs the app window`);
  return bridge.invoke(cmd, args) as Promise<T>;
}

/**
 * Subscribes to a shell event. The returned function ends the subscription at
 * once: no event reaches the handler after it is called, even while the
 * subscription itself is still being set up, so it can be an effect's clean-up.
 */
export function listen<T>(event: string, handler: (event: ShellEvent<T>) => void): () => void {
  if (!bridge) return () => {};
  let active = true;
  const subscribed = bridge.listen(event, (e) => {
    if (active) handler(e as ShellEvent<T>);
  });
  subscribed.catch((e: unknown) => console.warn(`listening to ${event} failed:`, e));
  return () => {
    if (!active) return;
    active = false;
    subscribed.then(
      (unlisten) => unlisten().catch((e: unknown) => console.warn(`unlistening from ${event} failed:`, e)),
      () => {}, // the failed subscription was reported above
    );
  };
}

/** The URL under which the web view loads a local file through the asset scheme. */
export function convertFileSrc(path: string): string {
  return bridge?.convertFileSrc?.(path) ?? "asset://localhost/" + encodeURIComponent(path);
}

// The shell's plug-in calls, with their argument shapes in this one place.

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** The native open dialog: null when cancelled, else the chosen path, or with `multiple` the chosen paths. */
export function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return invoke("plugin:dialog|open", { options });
}

/** Shows the item selected in its folder in the file manager. */
export function revealItemInDir(path: string): Promise<void> {
  return invoke("plugin:opener|reveal_item_in_dir", { paths: [path] });
}

/** The window's native theme; null follows the desktop. */
export function setWindowTheme(value: "light" | "dark" | null): Promise<void> {
  return invoke("plugin:window|set_theme", { value });
}

/** A drag of files over the web view: "enter", "over", "drop" (with the full native paths) or "leave". */
export type DragDropEvent = { type: "enter" | "over" | "leave" } | { type: "drop"; paths: string[] };

/** Subscribes to the web view's drag-and-drop events; the returned function ends the subscription. */
export function listenDragDrop(handler: (event: DragDropEvent) => void): () => void {
  const stops = [
    listen("drag-enter", () => handler({ type: "enter" })),
    listen("drag-over", () => handler({ type: "over" })),
    listen<{ paths: string[] }>("drag-drop", (e) => handler({ type: "drop", paths: e.payload.paths })),
    listen("drag-leave", () => handler({ type: "leave" })),
  ];
  return () => stops.forEach((stop) => stop());
}
