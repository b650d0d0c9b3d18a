import { describe, expect, it } from "vitest";
import { baseName, parentFolder } from "./paths";

describe("paths", () => {
  it.each([
    ["/home/ana/take.wav", "take.wav", "/home/ana"],
    ["C:\\Users\\ana\\take.wav", "take.wav", "C:\\Users\\ana"],
    ["/home/ana\\odd/take.wav", "take.wav", "/home/ana\\odd"],
    ["/take.wav", "take.wav", "/"],
    ["\\take.wav", "take.wav", "\\"],
    ["take.wav", "take.wav", "take.wav"],
    ["/", "", "/"],
  ])("%j has the name %j in %j", (path, name, folder) => {
    expect(baseName(path)).toBe(name);
    expect(parentFolder(path)).toBe(folder);
  });
});
