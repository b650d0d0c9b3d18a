import { describe, expect, it } from "vitest";
import { headerStatus, runLabel } from "./headerText";

describe("runLabel", () => {
  it.each([
    ["Remove noise", 3, "Remove noise 3 files"],
    ["Cut", 1, "Cut 1 file"],
    ["Convert", 0, "Pick a file"],
  ])("%s over %i file(s) reads %j", (label, count, text) => {
    expect(runLabel(label, count)).toBe(text);
  });
});

describe("headerStatus", () => {
  const hint = "Changes the file format.";
  it.each([
    [0, 0, false, hint],
    [1, 0, false, `1 file · ${hint}`],
    [4, 4, false, `4 files · ${hint}`],
    [3, 0, true, "Working on file 1 of 3"],
    [3, 2, true, "Working on file 3 of 3"],
    [3, 3, true, "Working on file 3 of 3"],
  ])("%i files, %i done, busy %s: %j", (files, done, busy, text) => {
    expect(headerStatus(hint, files, done, busy)).toBe(text);
  });
});
