import { describe, expect, it } from "vitest";
import { chooseTool, defaultAction, EDITOR_KINDS, FORMAT_GROUPS, LOSSY_FORMATS, TOOLS, type Action } from "./tools";

describe("defaultAction", () => {
  it.each<[Action["kind"], Action]>([
    ["denoise", { kind: "denoise", strength: 100 }],
    ["enhance", { kind: "enhance", target_lufs: -16 }],
    ["cut", { kind: "cut", start: 0 }],
    ["split", { kind: "split", points: [] }],
    ["convert", { kind: "convert", format: "mp3", bitrate: "192k" }],
  ])("gives %s as %j", (kind, action) => {
    expect(defaultAction(kind)).toStrictEqual(action);
  });

  it("gives a new record each time", () => {
    const first = defaultAction("split");
    if (first.kind === "split") first.points.push(3);
    expect(defaultAction("split")).toStrictEqual({ kind: "split", points: [] });
  });
});

describe("choosing a tool", () => {
  const edited: Action[] = [
    { kind: "denoise", strength: 35 },
    { kind: "enhance", target_lufs: -23 },
    { kind: "cut", start: 2, end: 9 },
    { kind: "split", points: [4, 8] },
    { kind: "convert", format: "flac", bitrate: "320k" },
  ];

  it.each(edited)("keeps the settings of the current tool: %j", (action) => {
    expect(chooseTool(action, action.kind)).toBe(action);
  });

  it.each(edited)("starts another tool from its defaults, and the first again after it: %j", (action) => {
    const other = action.kind === "convert" ? "enhance" : "convert";
    const away = chooseTool(action, other);
    expect(away).toStrictEqual(defaultAction(other));
    expect(chooseTool(away, action.kind)).toStrictEqual(defaultAction(action.kind));
  });
});

describe("the tool table", () => {
  it("lists the tools in sidebar order, the editor tools among them", () => {
    expect(TOOLS.map((tool) => tool.label)).toEqual(["Remove noise", "Enhance", "Cut", "Split", "Convert"]);
    expect(EDITOR_KINDS).toEqual(["cut", "split"]);
  });

  it("offers 16 distinct formats, every lossy one among them", () => {
    const formats = FORMAT_GROUPS.flatMap((group) => group.formats);
    expect(new Set(formats).size).toBe(16);
    expect(LOSSY_FORMATS.filter((format) => !formats.includes(format))).toEqual([]);
  });
});
