import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addRecentDir, fillDate, folderChoices, outputPreview, previewName } from "./naming";
import type { Action, ActionKind } from "./tools";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 8, 29, 23, 59));
});
afterEach(() => vi.useRealTimers());

describe("fillDate", () => {
  it.each([
    ["{name} {date}", "{name} 2026-09-29"],
    ["{date}/{date}", "2026-09-29/2026-09-29"],
    ["{Date} {date", "{Date} {date"],
    ["", ""],
  ])("fills %j as %j", (pattern, filled) => {
    expect(fillDate(pattern)).toBe(filled);
  });

  it("writes month and day with two digits and takes the local date", () => {
    vi.setSystemTime(new Date(987, 0, 5, 0, 0, 1));
    expect(fillDate("{date}")).toBe("987-01-05");
  });
});

describe("previewName", () => {
  it.each<[string, string, ActionKind, string, string]>([
    ["{name}-{tool}", "song.wav", "denoise", "wav", "song-clean.wav"],
    ["{name}-{tool}", "song.wav", "enhance", "wav", "song-enhanced.wav"],
    ["{name}-{tool}", "song.wav", "cut", "wav", "song-cut.wav"],
    ["{name}-{tool}", "talk.m4a", "split", "m4a", "talk-part1.m4a"],
    ["{name}", "talk.m4a", "split", "m4a", "talk-1.m4a"],
    ["{name}_{n}", "talk.m4a", "split", "m4a", "talk_1.m4a"],
    ["{name}-{tool}", "song.wav", "convert", "mp3", "song.mp3"],
    ["{tool}_{name}", "song.wav", "convert", "mp3", "song.mp3"],
    ["{name} {tool}", "song.wav", "convert", "mp3", "song.mp3"],
    ["{tool}.{name}", "talk.wav", "convert", "mp3", "talk.mp3"],
    ["{name}{tool}", "song.wav", "convert", "mp3", "song.mp3"],
    ["{tool}", "talk.wav", "convert", "mp3", "talk.mp3"],
    ["{name}-{n}", "song.wav", "enhance", "wav", "song-1.wav"],
    ["{name}.{name}-{tool}{tool}", "a.wav", "cut", "wav", "a.a-cutcut.wav"],
    ["{n}-{tool}-{n}", "a.wav", "convert", "ogg", "1-1.ogg"],
    ["{name}-{tool}", "mix{n}.wav", "enhance", "wav", "mix-enhanced.wav"],
    ["a/b:c\\d", "talk.wav", "denoise", "wav", "a-b-c-d.wav"],
    ["a\tb\u0085c\u007f", "talk.wav", "denoise", "wav", "a-b-c-.wav"],
    ["{name} {date}", "talk.wav", "enhance", "wav", "talk 2026-09-29.wav"],
    ["", "talk.wav", "denoise", "wav", "talk-clean.wav"],
    ["   ", "talk.wav", "denoise", "wav", "talk-clean.wav"],
    [" {name} ", "song.wav", "denoise", "wav", " song .wav"],
    ["{name}-{tool}", ".bashrc", "denoise", "wav", ".bashrc-clean.wav"],
    ["{name}-{tool}", "a.b.wav", "denoise", "wav", "a.b-clean.wav"],
    ["{name}-{tool}", "$&$1.wav", "denoise", "wav", "$&$1-clean.wav"],
    ["{name}", "x/y.wav", "denoise", "wav", "x-y.wav"],
  ])("renders %j for %j with %s as .%s: %j", (pattern, file, kind, extension, name) => {
    expect(previewName(pattern, file, kind, extension)).toBe(name);
  });
});

describe("the output bar's preview", () => {
  const denoise: Action = { kind: "denoise", strength: 100 };
  it.each<[string | undefined, Action, string]>([
    [undefined, denoise, "recording-clean.wav"],
    [undefined, { kind: "convert", format: "mp3", bitrate: "192k" }, "recording.mp3"],
    ["Talk.M4A", denoise, "Talk-clean.m4a"],
    ["notes", denoise, "notes-clean.wav"],
    [".hidden", denoise, ".hidden-clean.wav"],
    ["talk.m4a", { kind: "convert", format: "flac" }, "talk.flac"],
    ["talk.m4a", { kind: "split", points: [] }, "talk-part1.m4a"],
  ])("shows %j with %j as %j", (sample, action, name) => {
    expect(outputPreview("{name}-{tool}", sample, action)).toBe(name);
  });
});

describe("recent folders", () => {
  it.each([
    ["an empty list", [], "/a", ["/a"]],
    ["a folder already third moves to the front", ["/a", "/b", "/c", "/d"], "/c", ["/c", "/a", "/b", "/d"]],
    ["the first stays first", ["/a", "/b"], "/a", ["/a", "/b"]],
    ["a sixth folder drops the last", ["/1", "/2", "/3", "/4", "/5"], "/6", ["/6", "/1", "/2", "/3", "/4"]],
    ["a longer stored list is cut to five", ["/1", "/2", "/3", "/4", "/5", "/6", "/7"], "/4", ["/4", "/1", "/2", "/3", "/5"]],
    ["texts are compared exactly", ["/a/", "/A"], "/a", ["/a", "/a/", "/A"]],
  ])("%s", (_, recent, chosen, after) => {
    expect(addRecentDir(recent, chosen)).toEqual(after);
  });

  it("leaves the given list alone", () => {
    const recent = ["/a", "/b"];
    addRecentDir(recent, "/b");
    expect(recent).toEqual(["/a", "/b"]);
  });

  it.each([
    ["next to the originals", { kind: "source" as const }, ["/a", "/b"], ["/a", "/b"]],
    ["a listed folder, in place", { kind: "folder" as const, path: "/b" }, ["/a", "/b"], ["/a", "/b"]],
    ["an unlisted folder, first", { kind: "folder" as const, path: "/z" }, ["/a", "/b"], ["/z", "/a", "/b"]],
    ["an unlisted folder and no recent ones", { kind: "folder" as const, path: "/z" }, [], ["/z"]],
  ])("offers the folders for %s", (_, saveTo, recent, offered) => {
    expect(folderChoices(saveTo, recent)).toEqual(offered);
  });
});
