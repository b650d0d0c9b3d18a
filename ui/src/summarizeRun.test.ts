import { describe, expect, it } from "vitest";
import { actionTitle, doneText, summarizeRun, type SavedFile } from "./summarizeRun";
import type { Action } from "./tools";

const denoise: Action = { kind: "denoise", strength: 100 };
const enhance: Action = { kind: "enhance", target_lufs: -16 };
const cut: Action = { kind: "cut", start: 0 };
const split: Action = { kind: "split", points: [1, 2] };
const convert: Action = { kind: "convert", format: "mp3", bitrate: "192k" };
const saved = (name: string, count = 1): SavedFile => ({
  name,
  outputs: Array.from({ length: count }, (_, i) => `/out/${name}-${i + 1}`),
});

describe("summarizeRun", () => {
  it.each<[string, Action, number, SavedFile[], string[], boolean, ReturnType<typeof summarizeRun>]>([
    ["nothing done, not stopped", denoise, 2, [], [], false, null],
    ["stopped before a save", denoise, 1, [], [], true, { ok: false, text: "Stopped before anything was saved." }],
    ["one file failed", enhance, 1, [], ["a.wav"], false, { ok: false, text: "Couldn’t enhance “a.wav”. See the error in the list." }],
    [
      "first failed, second stopped",
      convert,
      3,
      [],
      ["a.wav"],
      true,
      { ok: false, text: "Couldn’t convert any of the 3 files. See the list for why." },
    ],
    [
      "one saved",
      denoise,
      1,
      [saved("talk.wav")],
      [],
      false,
      { ok: true, text: "Removed the noise from “talk.wav”.", reveal: "/out/talk.wav-1" },
    ],
    [
      "all saved",
      enhance,
      3,
      [saved("a"), saved("b"), saved("c")],
      [],
      false,
      { ok: true, text: "Enhanced 3 files.", reveal: "/out/a-1" },
    ],
    [
      "second stopped by its row",
      denoise,
      3,
      [saved("a"), saved("c")],
      [],
      false,
      { ok: true, text: "Removed the noise from 2 of 3 files.", reveal: "/out/a-1" },
    ],
    [
      "stopped with a failure",
      convert,
      5,
      [saved("a"), saved("b")],
      ["c"],
      true,
      { ok: false, text: "Stopped. Converted 2 of 5 files to mp3. 1 failed, see the list.", reveal: "/out/a-1" },
    ],
    [
      "stop after the last file",
      cut,
      1,
      [saved("talk.wav")],
      [],
      true,
      { ok: false, text: "Stopped. Cut “talk.wav” and saved the clip.", reveal: "/out/talk.wav-1" },
    ],
    [
      "split into parts",
      split,
      1,
      [saved("talk.wav", 3)],
      [],
      false,
      { ok: true, text: "Split “talk.wav” into 3 parts.", reveal: "/out/talk.wav-1" },
    ],
    ["saved with no outputs", enhance, 1, [{ name: "a.wav", outputs: [] }], [], false, { ok: true, text: "Enhanced “a.wav”." }],
  ])("%s", (_, action, total, done, failed, stopped, summary) => {
    expect(summarizeRun(action, total, done, failed, stopped)).toEqual(summary);
  });
});

describe("doneText", () => {
  it.each<[Action, string, boolean, number, string]>([
    [denoise, "“a.wav”", true, 1, "Removed the noise from “a.wav”"],
    [cut, "“a.wav”", true, 1, "Cut “a.wav” and saved the clip"],
    [cut, "2 files", false, 2, "Cut 2 files and saved the clips"],
    [split, "“a.wav”", true, 1, "Split “a.wav” into 1 part"],
    [{ kind: "convert", format: "flac" }, "2 files", false, 2, "Converted 2 files to flac"],
  ])("%j on %s", (action, subject, one, parts, text) => {
    expect(doneText(action, subject, one, parts)).toBe(text);
  });

  it("titles a run's group", () => {
    expect([denoise, enhance, cut, split, convert].map(actionTitle)).toEqual([
      "Removed noise",
      "Enhanced",
      "Cut",
      "Split",
      "Converted to mp3",
    ]);
  });
});
