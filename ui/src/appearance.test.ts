import { Window } from "happy-dom";
import { afterEach, describe, expect, it, vi } from "vitest";
import PAGE from "../index.html?raw";
import { ACCENTS, SCHEMES, STYLES, type Appearance } from "./appearance";

const MAC_AGENT = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const LINUX_AGENT = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const ROOT_ATTRIBUTES = ["data-style", "data-accent", "data-scheme", "data-theme"];

type System = { dark: boolean; userAgent: string };

function rootAttributes(root: { getAttribute(name: string): string | null }) {
  return Object.fromEntries(ROOT_ATTRIBUTES.map((name) => [name, root.getAttribute(name)]));
}

/** Reads the real page, with its inline script, in a fresh document over the given storage. */
async function inlineScriptLook(stored: string | null, system: System) {
  const page = new Window({
    url: "https://localhost/",
    settings: {
      enableJavaScriptEvaluation: true,
      suppressInsecureJavaScriptEnvironmentWarning: true,
      disableJavaScriptFileLoading: true,
      handleDisabledFileLoadingAsSuccess: true,
      device: { prefersColorScheme: system.dark ? "dark" : "light" },
      navigator: { userAgent: system.userAgent },
    },
  });
  if (stored !== null) page.localStorage.setItem("quellotone.appearance", stored);
  page.document.write(PAGE);
  const look = rootAttributes(page.document.documentElement);
  await page.happyDOM.close();
  return look;
}

/** Loads the front end's appearance module afresh in this test's document, under the given system. */
async function frontEnd(system: System) {
  const settings = (window as unknown as Window).happyDOM.settings;
  settings.device.prefersColorScheme = system.dark ? "dark" : "light";
  settings.navigator.userAgent = system.userAgent;
  vi.resetModules();
  return import("./appearance");
}

async function frontEndLook(appearance: Appearance | "default", system: System) {
  const { applyAppearance, DEFAULT_APPEARANCE } = await frontEnd(system);
  for (const name of ROOT_ATTRIBUTES) document.documentElement.removeAttribute(name);
  applyAppearance(appearance === "default" ? DEFAULT_APPEARANCE : appearance);
  return rootAttributes(document.documentElement);
}

const SYSTEMS: System[] = [
  { dark: false, userAgent: LINUX_AGENT },
  { dark: true, userAgent: MAC_AGENT },
];
const RECORDS: Appearance[] = STYLES.flatMap((style) =>
  SCHEMES.flatMap((scheme) => ACCENTS.map((accent) => ({ style: style.id, scheme: scheme.id, accent: accent.id }))),
);

describe("the page's inline script and applyAppearance", () => {
  it.each(SYSTEMS.flatMap((system) => RECORDS.map((record) => ({ record, system }))))(
    "agree on $record.style/$record.scheme/$record.accent with a dark system: $system.dark",
    async ({ record, system }) => {
      const early = await inlineScriptLook(JSON.stringify(record), system);
      expect(early).toEqual(await frontEndLook(record, system));
      expect(early["data-scheme"]).toBe(record.scheme === "system" ? (system.dark ? "dark" : "light") : record.scheme);
    },
  );

  it.each([
    { dark: false, userAgent: LINUX_AGENT, style: "gnome" },
    { dark: true, userAgent: LINUX_AGENT, style: "gnome" },
    { dark: false, userAgent: MAC_AGENT, style: "mac" },
    { dark: true, userAgent: MAC_AGENT, style: "mac" },
  ])("agree on the default with nothing stored ($style, dark system: $dark)", async ({ style, ...system }) => {
    const early = await inlineScriptLook(null, system);
    expect(early).toEqual(await frontEndLook("default", system));
    expect(early).toEqual({
      "data-style": style,
      "data-accent": "blue",
      "data-scheme": system.dark ? "dark" : "light",
      "data-theme": system.dark ? "dark" : "light",
    });
  });

  it.each([
    { stored: "{not json", expected: ["gnome", "blue", "light", "light"] },
    { stored: "null", expected: ["gnome", "blue", "light", "light"] },
    { stored: '{"style":"mac","scheme":"","accent":"teal"}', expected: ["mac", "teal", "light", "light"] },
    { stored: '{"scheme":"dim"}', expected: ["gnome", "blue", "dim", "dark"] },
  ])("takes each field of an unchecked record by itself: $stored", async ({ stored, expected }) => {
    const look = await inlineScriptLook(stored, SYSTEMS[0]);
    expect(ROOT_ATTRIBUTES.map((name) => look[name])).toEqual(expected);
  });
});

describe("the window theme", () => {
  afterEach(() => {
    delete window.__shell__;
    vi.restoreAllMocks();
  });

  async function inShell(invoke: (cmd: string, args?: unknown) => Promise<unknown>) {
    window.__shell__ = { invoke, listen: async () => async () => {} };
    return frontEnd(SYSTEMS[1]);
  }

  it.each([
    { scheme: "system", value: null },
    { scheme: "light", value: "light" },
    { scheme: "dim", value: "dark" },
    { scheme: "dark", value: "dark" },
  ] as const)("follows the scheme $scheme with $value", async ({ scheme, value }) => {
    const invoke = vi.fn(async () => null);
    const { applyAppearance } = await inShell(invoke);
    applyAppearance({ style: "gnome", scheme, accent: "blue" });
    expect(invoke.mock.calls).toEqual([["plugin:window|set_theme", { value }]]);
  });

  it("warns when the shell refuses, and the page takes the look all the same", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { applyAppearance } = await inShell(async () => {
      throw "Command plugin:window|set_theme not found";
    });
    applyAppearance({ style: "mac", scheme: "dim", accent: "pink" });
    expect(rootAttributes(document.documentElement)).toEqual({
      "data-style": "mac",
      "data-accent": "pink",
      "data-scheme": "dim",
      "data-theme": "dark",
    });
    await vi.waitFor(() => expect(warn).toHaveBeenCalledOnce());
    expect(warn.mock.calls[0]).toContain("Command plugin:window|set_theme not found");
  });
});
