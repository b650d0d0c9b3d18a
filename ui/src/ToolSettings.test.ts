import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Sidebar } from "./Sidebar";
import { chooseTool, defaultAction, type Action, type ActionKind } from "./tools";
import { ToolSettings } from "./ToolSettings";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLElement;
let root: Root;
let action: Action;
let busy: boolean;

beforeEach(() => {
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  action = defaultAction("denoise");
  busy = false;
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
});

// Stands in for the App: holds the action and wires the sidebar and the settings to it.
// Callbacks come inside an act() already, so they render without one.
function render() {
  const settings = createElement(ToolSettings, {
    action,
    disabled: busy,
    onChange: (next: Action) => {
      action = next;
      render();
    },
    children: createElement("p", { className: "editor-slot" }, "editor"),
  });
  root.render(
    createElement("div", null, [
      createElement(Sidebar, { key: "s", kind: action.kind, busy, onKind: pick }),
      createElement("section", { key: "t", className: "settings" }, settings),
    ]),
  );
}
const draw = () => act(async () => render());

function pick(kind: ActionKind) {
  action = chooseTool(action, kind);
  render();
}

const toolButton = (label: string) =>
  [...host.querySelectorAll<HTMLButtonElement>("button.row")].find((b) => b.textContent === label)!;
const click = (label: string) => act(async () => toolButton(label).click());
const control = <T extends HTMLElement>(id: string) => host.querySelector<T>(`#${id}`);

async function set(id: string, value: string) {
  const element = control<HTMLInputElement | HTMLSelectElement>(id)!;
  await act(async () => {
    // The prototype's setter, past React's own tracking of the value.
    Object.getOwnPropertyDescriptor(Object.getPrototypeOf(element), "value")!.set!.call(element, value);
    element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  });
}

describe("the sidebar", () => {
  it("presses the current tool and disables every tool during a run", async () => {
    await draw();
    const rows = [...host.querySelectorAll<HTMLButtonElement>("nav button.row")];
    expect(rows.map((b) => [b.textContent, b.getAttribute("aria-pressed"), b.classList.contains("active")])).toEqual([
      ["Remove noise", "true", true],
      ["Enhance", "false", false],
      ["Cut", "false", false],
      ["Split", "false", false],
      ["Convert", "false", false],
    ]);
    busy = true;
    await draw();
    expect(rows.every((b) => b.disabled)).toBe(true);
    expect(host.querySelector<HTMLButtonElement>(".sidebar-footer button.row")!.disabled).toBe(false);
  });
});

describe("the tool settings", () => {
  it("moves the strength in steps of 5 with its number beside it", async () => {
    await draw();
    const slider = control<HTMLInputElement>("strength")!;
    expect([slider.min, slider.max, slider.step]).toEqual(["0", "100", "5"]);
    await set("strength", "43");
    expect(action).toStrictEqual({ kind: "denoise", strength: 45 });
    expect(host.querySelector(".value")!.textContent).toBe("45");
  });

  it("keeps the settings when the current tool is clicked, and drops them for another tool", async () => {
    await draw();
    await set("strength", "20");
    await click("Remove noise");
    expect(action).toStrictEqual({ kind: "denoise", strength: 20 });
    await click("Enhance");
    await set("lufs", "-23");
    expect(action).toStrictEqual({ kind: "enhance", target_lufs: -23 });
    await click("Remove noise");
    expect(control<HTMLInputElement>("strength")!.value).toBe("100");
  });

  it("hides Quality for a lossless format and keeps the chosen bit rate for it", async () => {
    await draw();
    await click("Convert");
    await set("bitrate", "320k");
    await set("format", "flac");
    expect(control("bitrate")).toBeNull();
    expect(action).toStrictEqual({ kind: "convert", format: "flac", bitrate: "320k" });
    await set("format", "ogg");
    expect(control<HTMLSelectElement>("bitrate")!.value).toBe("320k");
    await set("format", "wav");
    expect(action).toStrictEqual({ kind: "convert", format: "wav", bitrate: "320k" });
  });

  it("groups the formats and labels every row by its control", async () => {
    await draw();
    await click("Convert");
    const groups = [...host.querySelectorAll("#format optgroup")].map((g) => [
      g.getAttribute("label"),
      [...g.querySelectorAll("option")].map((o) => o.textContent).join(" "),
    ]);
    expect(groups).toEqual([
      ["Common", "mp3 wav m4a flac ogg opus"],
      ["Studio and lossless", "aiff caf w64 wv"],
      ["Other", "aac oga wma ac3 mp2 mka"],
    ]);
    const titles = [...host.querySelectorAll<HTMLLabelElement>("label.row-title")].map((l) => [l.textContent, l.htmlFor]);
    expect(titles).toEqual([
      ["Format", "format"],
      ["Quality", "bitrate"],
    ]);
  });

  it("shows a missing bit rate as 192k", async () => {
    action = { kind: "convert", format: "mp3" };
    await draw();
    expect(control<HTMLSelectElement>("bitrate")!.value).toBe("192k");
  });

  it("disables every control during a run", async () => {
    busy = true;
    for (const kind of ["denoise", "enhance", "convert"] as const) {
      action = defaultAction(kind);
      await draw();
      const controls = [...host.querySelectorAll<HTMLInputElement | HTMLSelectElement>(".control :is(input, select)")];
      expect(controls.length).toBeGreaterThan(0);
      expect(controls.every((c) => c.disabled)).toBe(true);
    }
  });

  it.each(["Cut", "Split"])("shows only the editor for %s", async (label) => {
    await draw();
    await click(label);
    expect(host.querySelector(".settings .section-label")).toBeNull();
    expect(host.querySelector(".boxed-list")).toBeNull();
    expect(host.querySelector(".editor-slot")).not.toBeNull();
  });
});
