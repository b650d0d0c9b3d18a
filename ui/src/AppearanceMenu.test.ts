import type { Window } from "happy-dom";
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { darkPreference } from "./appearance";
import { AppearanceMenu } from "./AppearanceMenu";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const device = (window as unknown as Window).happyDOM.settings.device;
let host: HTMLElement;
let root: Root;

beforeEach(() => {
  device.prefersColorScheme = "light";
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  localStorage.clear();
});

const show = () => act(async () => root.render(createElement(AppearanceMenu)));
const stored = () => JSON.parse(localStorage.getItem("quellotone.appearance") ?? "null");
const look = () => ["data-style", "data-accent", "data-scheme", "data-theme"].map((n) => document.documentElement.getAttribute(n));
const rowButton = () => host.querySelector<HTMLButtonElement>("button.row")!;
const popover = () => host.querySelector('[role="dialog"][aria-label="Appearance"]');
const choose = (name: string, value: string) =>
  act(async () => host.querySelector<HTMLInputElement>(`input[name="${name}"][value="${value}"]`)!.click());
const press = (target: Element) => act(async () => target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));

async function switchSystem(scheme: "light" | "dark") {
  device.prefersColorScheme = scheme;
  await act(async () => darkPreference.dispatchEvent(new Event("change")));
}

describe("the appearance at start", () => {
  it("applies the default and writes it when nothing is stored", async () => {
    await show();
    expect(look()).toEqual(["gnome", "blue", "light", "light"]);
    expect(stored()).toEqual({ style: "gnome", scheme: "system", accent: "blue" });
  });

  it("replaces an invalid stored record as a whole", async () => {
    localStorage.setItem("quellotone.appearance", '{"style":"mac","scheme":"dark","accent":"teal"}');
    await show();
    expect(look()).toEqual(["gnome", "blue", "light", "light"]);
    expect(stored()).toEqual({ style: "gnome", scheme: "system", accent: "blue" });
  });
});

describe("choosing in the menu", () => {
  it("follows the system while Auto, and no longer once a scheme is chosen", async () => {
    await show();
    await switchSystem("dark");
    expect(look()).toEqual(["gnome", "blue", "dark", "dark"]);

    await act(async () => rowButton().click());
    await choose("scheme", "light");
    await switchSystem("light");
    await switchSystem("dark");
    expect(look()).toEqual(["gnome", "blue", "light", "light"]);
    expect(stored()).toEqual({ style: "gnome", scheme: "light", accent: "blue" });
  });

  it("changes one field at a time, applied and saved at once, with the menu left open", async () => {
    await show();
    await act(async () => rowButton().click());
    await choose("style", "mac");
    await choose("scheme", "dim");
    await choose("accent", "purple");
    expect(popover()).not.toBeNull();
    expect(look()).toEqual(["mac", "purple", "dim", "dark"]);
    expect(stored()).toEqual({ style: "mac", scheme: "dim", accent: "purple" });
    const checked = [...host.querySelectorAll<HTMLInputElement>("input:checked")].map((i) => i.value);
    expect(checked).toEqual(["mac", "dim", "purple"]);
  });
});

describe("the popover", () => {
  it("closes on a press outside its anchor and on Escape; its own button toggles it", async () => {
    await show();
    const open = () => act(async () => rowButton().click());

    await open();
    expect(rowButton().getAttribute("aria-expanded")).toBe("true");
    await press(popover()!);
    expect(popover()).not.toBeNull();
    await press(document.body);
    expect(popover()).toBeNull();
    expect(rowButton().getAttribute("aria-expanded")).toBe("false");

    await open();
    await press(rowButton());
    await act(async () => rowButton().click());
    expect(popover()).toBeNull();

    await open();
    await act(async () => document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(popover()).toBeNull();
  });
});
