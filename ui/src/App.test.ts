import { act, createElement, StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ShellEvent } from "./shell";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Handler = (event: ShellEvent<unknown>) => void;
let handlers: Map<string, Set<Handler>>;
let answers: Record<string, (args: Record<string, unknown>) => unknown>;
let calls: [string, unknown][];
let host: HTMLElement;
let root: Root;

beforeEach(async () => {
  handlers = new Map();
  calls = [];
  answers = {
    check_tools: () => ({ deep_filter: true, ffmpeg: "/app/ffmpeg" }),
    is_audio_file: ({ path }) => String(path).endsWith(".wav"),
    analyze_audio: () => new Promise(() => {}),
    "plugin:window|set_theme": () => null,
  };
  window.__shell__ = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      const answer = answers[cmd];
      if (!answer) throw `Command ${cmd} not found`;
      return answer(args as Record<string, unknown>);
    },
    listen: async (event, handler) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return async () => void handlers.get(event)!.delete(handler);
    },
  };
  vi.resetModules();
  const { default: App } = await import("./App");
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  await act(async () => root.render(createElement(StrictMode, null, createElement(App))));
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  localStorage.clear();
  delete window.__shell__;
});

const emit = (event: string, payload: unknown) =>
  act(async () => handlers.get(event)?.forEach((h) => h({ event, id: 0, payload })));
const called = (cmd: string) => calls.filter(([c]) => c === cmd);
const names = () => [...host.querySelectorAll(':is([role="list"], [role="listbox"]) .row-title')].map((e) => e.textContent);
const runButton = () => host.querySelector<HTMLButtonElement>(".headerbar-end button.suggested")!;
const tool = (label: string) =>
  act(async () => [...host.querySelectorAll<HTMLButtonElement>("aside button")].find((b) => b.textContent === label)!.click());
const banners = () => [...host.querySelectorAll(".banner-text")].map((e) => e.textContent);

describe("App", () => {
  it("checks the tools once, also when development mode runs effects twice", () => {
    expect(called("check_tools")).toHaveLength(1);
    expect(runButton().textContent).toBe("Pick a file");
    expect(runButton().disabled).toBe(true);
  });

  it("lists dropped audio files once each, in drop order, and shows the drag over the page", async () => {
    await emit("drag-enter", { paths: ["/a.wav"] });
    expect(host.querySelector(".page")!.className).toBe("page drop-active");
    await emit("drag-drop", { paths: ["/r/a.wav", "/r/notes.txt", "/r/b.wav"] });
    expect(host.querySelector(".page")!.className).toBe("page");
    expect(names()).toEqual(["a.wav", "b.wav"]);
    await emit("drag-drop", { paths: ["/r/b.wav", "/r/c.wav"] });
    expect(names()).toEqual(["a.wav", "b.wav", "c.wav"]);
    expect(runButton().textContent).toBe("Remove noise 3 files");
  });

  it("lists a path dropped twice in quick succession once", async () => {
    await act(async () => {
      const drop = (paths: string[]) => handlers.get("drag-drop")!.forEach((h) => h({ event: "drag-drop", id: 0, payload: { paths } }));
      drop(["/r/a.wav"]);
      drop(["/r/a.wav", "/r/b.wav"]);
    });
    expect(names()).toEqual(["a.wav", "b.wav"]);
  });

  it("follows progress events of listed files and ignores others", async () => {
    answers.run_job = () => new Promise(() => {});
    await emit("drag-drop", { paths: ["/r/a.wav"] });
    await act(async () => runButton().click());
    const [[, args]] = called("run_job");
    const id = (args as { id: string }).id;
    expect(host.querySelector('[role="list"] .row-subtitle')!.textContent).toBe("Starting…");
    await emit("job-progress", { id, step: "Removing noise", percent: null });
    expect(host.querySelector('[role="list"] .row-subtitle')!.textContent).toBe("Removing noise…");
    await emit("job-progress", { id, step: "Converting", percent: 42 });
    await emit("job-progress", { id: "gone", step: "Converting", percent: 99 });
    expect(host.querySelector('[role="list"] .row-subtitle')!.textContent).toBe("Converting… 42%");
    expect(host.querySelector(".headerbar-title .subtitle")!.textContent).toBe("Working on file 1 of 1");
  });

  it.each([
    ["Stop", ["stop_job"], "Stopped before anything was saved.", ["Waiting", "Waiting"]],
    ["Stop after this file", [], "Stopped. Removed the noise from 1 of 2 files.", ["Saved as a-clean.wav", "Waiting"]],
  ])("%j ends the run before the next file", async (label, stopCalls, summary, statuses) => {
    let answer: (outputs: string[]) => void = () => {};
    let fail: (e: string) => void = () => {};
    answers.run_job = () => new Promise((ok, bad) => ((answer = ok), (fail = bad)));
    answers.stop_job = () => {
      fail("Stopped");
      return null;
    };
    await emit("drag-drop", { paths: ["/r/a.wav", "/r/b.wav"] });
    await act(async () => runButton().click());
    const stopButton = [...host.querySelectorAll<HTMLButtonElement>(".headerbar-end button")].find((b) => b.textContent === label)!;
    await act(async () => stopButton.click());
    await act(async () => answer(["/r/a-clean.wav"]));
    expect(called("run_job")).toHaveLength(1);
    expect(called("stop_job").map(([c, a]) => [c, a])).toEqual(
      stopCalls.map((c) => [c, { id: (called("run_job")[0][1] as { id: string }).id }]),
    );
    expect(banners()).toEqual([summary]);
    expect([...host.querySelectorAll('[role="list"] .row-subtitle')].map((e) => e.textContent)).toEqual(statuses);
    expect(runButton().textContent).toBe("Remove noise " + (label === "Stop" ? "2 files" : "1 file"));
  });

  it("analyses the selected file once in the editor, and nothing outside it", async () => {
    await emit("drag-drop", { paths: ["/r/a.wav", "/r/b.wav"] });
    expect(called("analyze_audio")).toHaveLength(0);
    await tool("Cut");
    expect(called("analyze_audio")).toEqual([["analyze_audio", { path: "/r/a.wav" }]]);
    expect(host.querySelector('[aria-selected="true"] .row-title')!.textContent).toBe("a.wav");
    await act(async () => host.querySelectorAll<HTMLElement>('[role="option"]')[1].click());
    await act(async () => host.querySelectorAll<HTMLElement>('[role="option"]')[0].click());
    expect(called("analyze_audio").map(([, a]) => a)).toEqual([{ path: "/r/a.wav" }, { path: "/r/b.wav" }]);
  });
});

describe("App with missing tools", () => {
  it.each([
    [{ deep_filter: false, ffmpeg: "/app/ffmpeg" }, ["The noise removal tool is missing. Run scripts/fetch-sidecars and restart."], true],
    [
      { deep_filter: true, ffmpeg: null },
      ["ffmpeg is missing from the app, so files cannot be read. Reinstall Quellotone Audio from the website."],
      false,
    ],
  ])("%j shows its banner and blocks the runs it must", async (status, texts, enhanceRuns) => {
    answers.check_tools = () => status;
    await act(async () => root.unmount());
    vi.resetModules();
    const { default: App } = await import("./App");
    root = createRoot(host);
    await act(async () => root.render(createElement(App)));
    await emit("drag-drop", { paths: ["/r/a.wav"] });
    expect(banners()).toEqual(texts);
    expect(runButton().disabled).toBe(true);
    await tool("Enhance");
    expect(banners()).toEqual(enhanceRuns ? [] : texts);
    expect(runButton().disabled).toBe(!enhanceRuns);
  });
});
