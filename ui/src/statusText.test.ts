import { describe, expect, it } from "vitest";
import type { FileEntry } from "./records";
import { statusText } from "./statusText";

const entry = (fields: Partial<FileEntry>): FileEntry => ({ id: "1", path: "/a/talk.wav", name: "talk.wav", status: "waiting", ...fields });

describe("statusText", () => {
  it.each<[Partial<FileEntry>, string]>([
    [{ status: "running", step: "Starting" }, "Starting…"],
    [{ status: "running", step: "Removing noise" }, "Removing noise…"],
    [{ status: "running", step: "Converting", percent: 42 }, "Converting… 42%"],
    [{ status: "running", step: "Converting", percent: 0 }, "Converting… 0%"],
    [{ status: "running" }, "Working"],
    [{ status: "error", error: "ffmpeg failed: bad input" }, "Failed: ffmpeg failed: bad input"],
    [{ status: "error" }, "Failed"],
    [{ status: "done", outputs: ["/o/a-part1.wav", "/o/a-part2.wav", "/o/a-part3.wav"] }, "Saved 3 files"],
    [{ status: "done", outputs: ["/out/talk.mp3"] }, "Saved as talk.mp3"],
    [{ status: "done", outputs: ["C:\\out\\talk.mp3"] }, "Saved as talk.mp3"],
    [{ status: "done", outputs: [] }, "Done"],
    [{ status: "waiting", step: "Converting", percent: 50 }, "Waiting"],
  ])("%j reads %j", (fields, text) => {
    expect(statusText(entry(fields))).toBe(text);
  });
});
