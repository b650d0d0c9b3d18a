import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_APPEARANCE, isAppearance } from "./appearance";
import { isSaveTo, isText, isTextList, loadSetting, saveSetting } from "./settings";

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

const SOURCE = { kind: "source" };
const SEVEN = ["/a", "/b", "/c", "/d", "/e", "/f", "/g"];

interface Case {
  label: string;
  name: string;
  stored: string | null;
  isValid: (value: unknown) => value is unknown;
  fallback: unknown;
  expected: unknown;
}

const CASES: Case[] = [
  { label: "nothing stored", name: "appearance", stored: null, isValid: isAppearance, fallback: DEFAULT_APPEARANCE, expected: DEFAULT_APPEARANCE },
  {
    label: "a valid appearance",
    name: "appearance",
    stored: '{"style":"mac","scheme":"dim","accent":"green"}',
    isValid: isAppearance,
    fallback: DEFAULT_APPEARANCE,
    expected: { style: "mac", scheme: "dim", accent: "green" },
  },
  {
    label: "an appearance with other fields, which are not looked at",
    name: "appearance",
    stored: '{"style":"gnome","scheme":"light","accent":"red","size":3}',
    isValid: isAppearance,
    fallback: DEFAULT_APPEARANCE,
    expected: { style: "gnome", scheme: "light", accent: "red", size: 3 },
  },
  {
    label: "an unknown accent, which drops the stored style and scheme too",
    name: "appearance",
    stored: '{"style":"mac","scheme":"dark","accent":"teal"}',
    isValid: isAppearance,
    fallback: DEFAULT_APPEARANCE,
    expected: DEFAULT_APPEARANCE,
  },
  { label: "an appearance without its scheme", name: "appearance", stored: '{"style":"mac","accent":"blue"}', isValid: isAppearance, fallback: DEFAULT_APPEARANCE, expected: DEFAULT_APPEARANCE },
  { label: "an appearance with a label for an id", name: "appearance", stored: '{"style":"macOS","scheme":"dark","accent":"blue"}', isValid: isAppearance, fallback: DEFAULT_APPEARANCE, expected: DEFAULT_APPEARANCE },
  { label: "null", name: "appearance", stored: "null", isValid: isAppearance, fallback: DEFAULT_APPEARANCE, expected: DEFAULT_APPEARANCE },
  { label: "text that is not JSON", name: "appearance", stored: "{style:mac", isValid: isAppearance, fallback: DEFAULT_APPEARANCE, expected: DEFAULT_APPEARANCE },
  { label: "saveTo next to the sources", name: "saveTo", stored: '{"kind":"source"}', isValid: isSaveTo, fallback: SOURCE, expected: SOURCE },
  { label: "saveTo a folder", name: "saveTo", stored: '{"kind":"folder","path":"/music"}', isValid: isSaveTo, fallback: SOURCE, expected: { kind: "folder", path: "/music" } },
  { label: "saveTo a folder with an empty path", name: "saveTo", stored: '{"kind":"folder","path":""}', isValid: isSaveTo, fallback: SOURCE, expected: SOURCE },
  { label: "saveTo a folder without a path", name: "saveTo", stored: '{"kind":"folder"}', isValid: isSaveTo, fallback: SOURCE, expected: SOURCE },
  { label: "saveTo of an unknown kind", name: "saveTo", stored: '{"kind":"desktop","path":"/x"}', isValid: isSaveTo, fallback: SOURCE, expected: SOURCE },
  { label: "seven recent folders, all kept", name: "recentDirs", stored: JSON.stringify(SEVEN), isValid: isTextList, fallback: [], expected: SEVEN },
  { label: "no recent folders", name: "recentDirs", stored: "[]", isValid: isTextList, fallback: [], expected: [] },
  { label: "a number among the recent folders", name: "recentDirs", stored: '["/a",2,"/b"]', isValid: isTextList, fallback: [], expected: [] },
  { label: "recent folders that are no list", name: "recentDirs", stored: '"/a"', isValid: isTextList, fallback: [], expected: [] },
  { label: "a name pattern that is a number", name: "namePattern", stored: "5", isValid: isText, fallback: "{name}-{tool}", expected: "{name}-{tool}" },
  { label: "an empty name pattern, which stays empty", name: "namePattern", stored: '""', isValid: isText, fallback: "{name}-{tool}", expected: "" },
];

describe("loadSetting", () => {
  it.each(CASES)("gives the right value for $label", ({ name, stored, isValid, fallback, expected }) => {
    if (stored !== null) localStorage.setItem(`quellotone.${name}`, stored);
    expect(loadSetting(name, fallback, isValid)).toEqual(expected);
    // Reading never writes: the caller saves the value it ends up with.
    expect(localStorage.getItem(`quellotone.${name}`)).toBe(stored);
  });

  it("gives the default when storage is switched off", () => {
    localStorage.setItem("quellotone.namePattern", '"{name}"');
    const read = vi.fn(() => {
      throw new DOMException("The operation is insecure.", "SecurityError");
    });
    vi.stubGlobal("localStorage", { getItem: read });
    expect(loadSetting("namePattern", "{name}-{tool}", isText)).toBe("{name}-{tool}");
    expect(read).toHaveBeenCalled();
  });
});

describe("saveSetting", () => {
  it("stores the JSON text under the setting's key", () => {
    saveSetting("saveTo", { kind: "folder", path: "/music/out" });
    expect(localStorage.getItem("quellotone.saveTo")).toBe('{"kind":"folder","path":"/music/out"}');
  });

  it("ignores a full or missing storage", () => {
    const write = vi.fn(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    vi.stubGlobal("localStorage", { setItem: write });
    expect(() => saveSetting("recentDirs", ["/a"])).not.toThrow();
    expect(write).toHaveBeenCalled();
  });
});
