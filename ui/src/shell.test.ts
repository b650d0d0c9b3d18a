import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellEvent } from "./shell";

afterEach(() => {
  delete window.__shell__;
});

/** Loads the adapter afresh, so that it decides anew whether it runs in the shell. */
async function adapter() {
  vi.resetModules();
  return import("./shell");
}

describe("inside the shell", () => {
  it("delivers events until unlisten, even when unlisten comes before the subscription is set up", async () => {
    let deliver: (e: ShellEvent<unknown>) => void = () => {};
    let subscribed: (unlisten: () => Promise<void>) => void = () => {};
    const unlisten = vi.fn(async () => {});
    window.__shell__ = {
      invoke: vi.fn(),
      listen: (_event, handler) => {
        deliver = handler;
        return new Promise((ok) => (subscribed = ok));
      },
    };
    const { inShell, listen } = await adapter();
    expect(inShell).toBe(true);

    const handler = vi.fn();
    const stop = listen("job-progress", handler);
    deliver({ event: "job-progress", id: 1, payload: 1 });
    stop();
    deliver({ event: "job-progress", id: 1, payload: 2 });
    expect(handler.mock.calls).toEqual([[{ event: "job-progress", id: 1, payload: 1 }]]);

    subscribed(unlisten);
    await vi.waitFor(() => expect(unlisten).toHaveBeenCalledOnce());
    stop();
    await Promise.resolve();
    expect(unlisten).toHaveBeenCalledOnce();
  });

  it("passes calls through and uses the shell's own asset URLs", async () => {
    const invoke = vi.fn(async () => ({ ok: 1 }));
    window.__shell__ = { invoke, listen: vi.fn(), convertFileSrc: (path) => `asset://shell${path}` };
    const shell = await adapter();
    await expect(shell.invoke("files_exist", { paths: ["/a"] })).resolves.toEqual({ ok: 1 });
    expect(invoke).toHaveBeenCalledWith("files_exist", { paths: ["/a"] });
    expect(shell.convertFileSrc("/music/a.wav")).toBe("asset://shell/music/a.wav");
  });
});

describe("outside the shell", () => {
  it("fails every command, listens to nothing and still forms asset URLs", async () => {
    const shell = await adapter();
    expect(shell.inShell).toBe(false);
    await expect(shell.invoke("check_tools")).rejects.toBeTruthy();
    expect(() => shell.listen("job-progress", () => {})()).not.toThrow();
    expect(shell.convertFileSrc("/music/my take #1.wav")).toBe("asset://localhost/%2Fmusic%2Fmy%20take%20%231.wav");
  });
});
