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
