import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FileList } from "./FileList";
import type { FileEntry } from "./records";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLElement;
let root: Root;
beforeEach(() => {
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
});

const files: FileEntry[] = [
  { id: "a", path: "/r/a.wav", name: "a.wav", status: "done", outputs: ["/r/a.mp3"] },
  { id: "b", path: "/r/b.wav", name: "b.wav", status: "running", step: "Starting" },
  { id: "c", path: "/r/c.wav", name: "c.wav", status: "error", error: "bad" },
];

async function show(selectable: boolean, busy = false) {
  const props = { files, selectedId: "a", selectable, busy, onSelect: vi.fn(), onRemove: vi.fn(), onStop: vi.fn() };
  await act(async () => root.render(createElement(FileList, props)));
  return props;
}
const rows = () => [...host.querySelectorAll<HTMLElement>(".row-item")];
const key = (row: HTMLElement, k: string) =>
  act(async () => row.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true })));

describe("FileList", () => {
  it("is a list box in editor mode: click, Enter and Space select", async () => {
    const props = await show(true, true);
    expect(host.querySelector("ul")!.getAttribute("role")).toBe("listbox");
    expect(rows().map((r) => [r.getAttribute("role"), r.getAttribute("aria-selected"), r.tabIndex])).toEqual([
      ["option", "true", 0],
      ["option", "false", 0],
      ["option", "false", 0],
    ]);
    expect(host.querySelector(".subtitle")!.textContent).toBe("Click a file to edit it");
    await act(async () => rows()[1].click());
    await key(rows()[2], "Enter");
    await key(rows()[0], " ");
    await key(rows()[0], "a");
    expect(props.onSelect.mock.calls).toEqual([["b"], ["c"], ["a"]]);
  });

  it("is a plain list otherwise, where clicks select nothing", async () => {
    const props = await show(false);
    expect(host.querySelector("ul")!.getAttribute("role")).toBe("list");
    expect(rows().map((r) => [r.getAttribute("role"), r.hasAttribute("aria-selected")])).toEqual([
      ["listitem", false],
      ["listitem", false],
      ["listitem", false],
    ]);
    await act(async () => rows()[0].click());
    await key(rows()[0], "Enter");
    expect(props.onSelect).not.toHaveBeenCalled();
  });

  it.each([
    [false, [["Show", "Remove"], ["Stop this file", "Remove"], ["Remove"]]],
    [true, [["Show"], ["Stop this file"], []]],
  ])("busy %s shows the row buttons it should, and they do not select", async (busy, buttons) => {
    const props = await show(true, busy);
    expect(rows().map((r) => [...r.querySelectorAll("button")].map((b) => b.getAttribute("aria-label") ?? b.textContent))).toEqual(buttons);
    await act(async () => rows()[1].querySelector<HTMLButtonElement>('[aria-label="Stop this file"]')!.click());
    expect(props.onStop.mock.calls).toEqual([["b"]]);
    expect(props.onSelect).not.toHaveBeenCalled();
  });

  it("shows the status, its icon and an indeterminate bar until a percent is known", async () => {
    await show(false);
    expect(rows().map((r) => r.querySelector(".row-icon")!.getAttribute("class"))).toEqual([
      "icon row-icon done",
      "icon spin row-icon running",
      "icon row-icon error",
    ]);
    expect(rows().map((r) => r.querySelector(".row-subtitle")!.className)).toEqual([
      "row-subtitle",
      "row-subtitle",
      "row-subtitle status-error",
    ]);
    expect(host.querySelector("progress")!.hasAttribute("value")).toBe(false);
    expect(host.querySelector(".list-header .title")!.textContent).toBe("3 files");
  });
});
