import { describe, expect, it, vi } from "vitest";
import type { FileEntry, LogEntry } from "./records";
import { pickRunFiles, runFiles, type JobArgs, type Run } from "./runFiles";
import type { Action } from "./tools";

const convert: Action = { kind: "convert", format: "mp3", bitrate: "192k" };
const entry = (id: string, path: string, status: FileEntry["status"] = "waiting"): FileEntry => ({
  id,
  path,
  name: path.slice(path.lastIndexOf("/") + 1),
  status,
});

/** A run over a live list; each job answers by the script for its id. */
function setUp(list: FileEntry[], answer: (args: JobArgs, run: Run) => Promise<string[]>, over = list) {
  const state = { files: list, log: [] as LogEntry[], stop: false, jobs: [] as JobArgs[], current: [] as (string | null)[] };
  const run: Run = {
    files: over,
    action: convert,
    saveTo: { kind: "source" },
    namePattern: "{name} {date}",
    update: (id, change) => (state.files = state.files.map((f) => (f.id === id ? change(f) : f))),
    runJob: (args) => {
      state.jobs.push(args);
      return answer(args, run);
    },
    stopRequested: () => state.stop,
    setCurrentJob: (id) => state.current.push(id),
    log: (e) => state.log.push(e),
  };
  return { state, run };
}

describe("runFiles", () => {
  it("sends each file with its folder and the dated pattern, and saves them in order", async () => {
    const start = new Date(2026, 8, 29, 10, 0);
    vi.useFakeTimers({ now: start, toFake: ["Date"] });
    const files = [entry("a", "/rec/a.wav"), entry("b", "/take.wav")];
    const { state, run } = setUp(files, async ({ input }) => [input.replace(".wav", ".mp3")]);
    const summary = await runFiles(run);
    vi.useRealTimers();
    expect(state.jobs).toEqual([
      { id: "a", input: "/rec/a.wav", outputDir: "/rec", namePattern: "{name} 2026-09-29", action: convert },
      { id: "b", input: "/take.wav", outputDir: "/", namePattern: "{name} 2026-09-29", action: convert },
    ]);
    expect(state.files).toEqual([
      { ...files[0], status: "done", outputs: ["/rec/a.mp3"] },
      { ...files[1], status: "done", outputs: ["/take.mp3"] },
    ]);
    expect(state.current).toEqual(["a", "b", null]);
    const runId = String(start.getTime());
    expect(state.log.map((e) => [e.id, e.runId, e.at, e.input, e.status, e.outputs])).toEqual([
      [`${runId}-a`, runId, start.getTime(), "a.wav", "done", ["/rec/a.mp3"]],
      [`${runId}-b`, runId, start.getTime(), "take.wav", "done", ["/take.mp3"]],
    ]);
    expect(summary).toEqual({ ok: true, text: "Converted 2 files to mp3.", reveal: "/rec/a.mp3" });
  });

  it("writes into the chosen folder", async () => {
    const { state, run } = setUp([entry("a", "/rec/a.wav")], async () => ["/out/a.mp3"]);
    run.saveTo = { kind: "folder", path: "/out" };
    await runFiles(run);
    expect(state.jobs[0].outputDir).toBe("/out");
  });

  it("applies its changes to the list as it is then, not as it was at the start", async () => {
    const files = [entry("a", "/rec/a.wav"), entry("b", "/rec/b.wav")];
    const { state, run } = setUp(files, async ({ id }) => {
      // a progress event, and a file added while the first job runs
      state.files = state.files.map((f) => (f.id === id ? { ...f, step: "Converting", percent: 50 } : f));
      if (id === "a") state.files = [...state.files, entry("c", "/rec/c.wav")];
      return [`/rec/${id}.mp3`];
    });
    await runFiles(run);
    expect(state.files.map((f) => [f.id, f.status, f.step, f.percent])).toEqual([
      ["a", "done", undefined, undefined],
      ["b", "done", undefined, undefined],
      ["c", "waiting", undefined, undefined],
    ]);
  });

  it("puts a stopped file back to waiting and goes on with the next", async () => {
    const files = ["a", "b", "c"].map((id) => entry(id, `/rec/${id}.wav`));
    const { state, run } = setUp(files, async ({ id }) => {
      if (id === "b") throw "Stopped";
      return [`/rec/${id}.mp3`];
    });
    const summary = await runFiles(run);
    expect(state.files.map((f) => f.status)).toEqual(["done", "waiting", "done"]);
    expect(state.log.map((e) => e.input)).toEqual(["a.wav", "c.wav"]);
    expect(summary).toEqual({ ok: true, text: "Converted 2 of 3 files to mp3.", reveal: "/rec/a.mp3" });
  });

  it("ends before the next file once a stop is requested", async () => {
    const files = ["a", "b"].map((id) => entry(id, `/rec/${id}.wav`));
    const { state, run } = setUp(files, async () => {
      state.stop = true;
      throw "Stopped";
    });
    const summary = await runFiles(run);
    expect(state.jobs.map((j) => j.id)).toEqual(["a"]);
    expect(state.files.map((f) => f.status)).toEqual(["waiting", "waiting"]);
    expect(summary).toEqual({ ok: false, text: "Stopped before anything was saved." });
  });

  it("records a failure on the entry and in the log", async () => {
    const { state, run } = setUp([entry("a", "/rec/a.wav", "error")], async () => {
      throw "ffmpeg failed: Invalid data found when processing input";
    });
    const summary = await runFiles(run);
    expect(state.files[0]).toEqual({ ...entry("a", "/rec/a.wav"), status: "error", error: "ffmpeg failed: Invalid data found when processing input" });
    expect(state.log[0]).toMatchObject({ status: "error", outputs: [], error: "ffmpeg failed: Invalid data found when processing input" });
    expect(summary).toEqual({ ok: false, text: "Couldn’t convert “a.wav”. See the error in the list." });
  });
});

describe("pickRunFiles", () => {
  const files = [entry("a", "/a.wav", "done"), entry("b", "/b.wav", "error"), entry("c", "/c.wav")];
  it.each([
    [false, null, ["b", "c"]],
    [true, "a", ["a"]],
    [true, null, []],
  ])("editor mode %s with %s selected runs %j", (editor, selected, ids) => {
    expect(pickRunFiles(files, editor, selected).map((f) => f.id)).toEqual(ids);
  });
});
