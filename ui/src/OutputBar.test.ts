import { act, createElement, type ComponentProps } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OutputBar } from "./OutputBar";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Props = ComponentProps<typeof OutputBar>;

let host: HTMLElement;
let root: Root;
let props: Props;

beforeEach(() => {
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  props = {
    saveTo: { kind: "source" },
    recentDirs: [],
    pattern: "{name}-{tool}",
    action: { kind: "denoise", strength: 100 },
    sample: null,
    doneCount: 0,
    fileCount: 0,
    busy: false,
    logCount: 0,
    onSaveTo: vi.fn(),
    onPickFolder: vi.fn(),
    onReveal: vi.fn(),
    onPattern: vi.fn((pattern: string) => render({ pattern })),
    onOpenLog: vi.fn(),
  };
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
});

// Callbacks come inside an act() already, so they render without one.
function render(change: Partial<Props>) {
  props = { ...props, ...change };
  root.render(createElement(OutputBar, props));
}
const draw = (change: Partial<Props> = {}) => act(async () => render(change));

const saveTo = () => host.querySelector<HTMLSelectElement>("#save-to")!;
const field = () => host.querySelector<HTMLInputElement>("#name-pattern")!;
const button = (name: string) =>
  [...host.querySelectorAll<HTMLButtonElement>("button")].find(
    (b) => b.getAttribute("aria-label") === name || b.textContent === name,
  )!;
const preview = () => host.querySelector<HTMLElement>(".outputbar > .preview")!;
const chooseOption = (text: string) =>
  act(async () => {
    const select = saveTo();
    select.value = [...select.options].find((o) => o.textContent === text)!.value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });

describe("the save-to list", () => {
  it("offers the current folder first when it is not among the recent ones", async () => {
    await draw({ saveTo: { kind: "folder", path: "/srv/Out" }, recentDirs: ["/home/me/Music", "C:\\Audio"] });
    const group = saveTo().querySelector("optgroup")!;
    expect(group.label).toBe("Folders");
    expect([...saveTo().options].map((o) => o.textContent)).toEqual([
      "Next to Original Files",
      "Out",
      "Music",
      "Audio",
      "Choose Destination…",
    ]);
    expect(saveTo().selectedOptions[0].textContent).toBe("Out");
    expect(saveTo().title).toBe("/srv/Out");
  });

  it("has no folder group without folders and explains the source choice", async () => {
    await draw();
    expect(saveTo().querySelector("optgroup")).toBeNull();
    expect(saveTo().selectedOptions[0].textContent).toBe("Next to Original Files");
    expect(saveTo().title).toBe("Each result goes in the same folder as its original");
  });

  it("sends the chosen folder, or the source choice", async () => {
    await draw({ recentDirs: ["/a/One", "/a/Two"] });
    await chooseOption("Two");
    expect(props.onSaveTo).toHaveBeenLastCalledWith({ kind: "folder", path: "/a/Two" });
    await chooseOption("Next to Original Files");
    expect(props.onSaveTo).toHaveBeenLastCalledWith({ kind: "source" });
  });

  it("keeps showing the previous choice while the dialog is open", async () => {
    await draw({ saveTo: { kind: "folder", path: "/a/One" }, recentDirs: ["/a/One"] });
    await chooseOption("Choose Destination…");
    expect(props.onPickFolder).toHaveBeenCalledOnce();
    expect(props.onSaveTo).not.toHaveBeenCalled();
    expect(saveTo().selectedOptions[0].textContent).toBe("One");
  });

  it.each([
    [{ kind: "source" as const }, 0, true],
    [{ kind: "source" as const }, 2, false],
    [{ kind: "folder" as const, path: "/x" }, 0, false],
  ])("disables the reveal button for %j with %i files: %s", async (choice, fileCount, disabled) => {
    await draw({ saveTo: choice, fileCount });
    expect(button("Show in Finder").disabled).toBe(disabled);
  });

  it("locks the list, the field and the tokens button during a run, not reveal or the log", async () => {
    await draw({ busy: true, fileCount: 1 });
    expect([saveTo(), field(), button("Name tokens")].map((c) => c.disabled)).toEqual([true, true, true]);
    expect([button("Show in Finder"), button("Activity")].map((c) => c.disabled)).toEqual([false, false]);
  });
});

describe("the name pattern", () => {
  it("shows the placeholder for an empty field and previews the default pattern", async () => {
    await draw({ pattern: "" });
    expect(field().placeholder).toBe("{name}-{tool}");
    expect(preview().textContent).toBe("recording-clean.wav");
    expect(preview().title).toBe("recording-clean.wav");
  });

  it("follows the sample and the tool", async () => {
    await draw({ sample: { name: "talk.m4a" }, action: { kind: "split", points: [] }, pattern: "{name}" });
    expect(preview().textContent).toBe("talk-1.m4a");
    await draw({ action: { kind: "convert", format: "mp3", bitrate: "192k" } });
    expect(preview().textContent).toBe("talk.mp3");
  });

  it("sends every edit untrimmed", async () => {
    await draw();
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field(), " {name} ");
      field().dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(props.onPattern).toHaveBeenLastCalledWith(" {name} ");
  });

  it("replaces the selection with a pressed token and puts the caret after it", async () => {
    await draw({ pattern: "{name}-{tool}" });
    await act(async () => button("Name tokens").click());
    expect(button("Name tokens").getAttribute("aria-expanded")).toBe("true");
    field().setSelectionRange(7, 13);
    await act(async () => button("Date").click());
    expect(props.onPattern).toHaveBeenLastCalledWith("{name}-{date}");
    await act(() => new Promise<void>((done) => requestAnimationFrame(() => done())));
    expect(document.activeElement).toBe(field());
    expect([field().selectionStart, field().selectionEnd]).toEqual([13, 13]);
    expect(host.querySelector('[role="dialog"][aria-label="File name"]')).not.toBeNull();
  });

  it("inserts at the caret", async () => {
    await draw({ pattern: "ab" });
    await act(async () => button("Name tokens").click());
    field().setSelectionRange(1, 1);
    await act(async () => button("Number").click());
    expect(props.onPattern).toHaveBeenLastCalledWith("a{n}b");
  });

  it("lists the tokens with their meanings, previews and resets", async () => {
    await draw({ pattern: "x" });
    await act(async () => button("Name tokens").click());
    expect([...host.querySelectorAll(".tokens .token")].map((b) => b.textContent)).toEqual(["Name", "Tool", "Number", "Date"]);
    expect([...host.querySelectorAll(".token-help dt code")].map((c) => c.textContent)).toEqual([
      "{name}",
      "{tool}",
      "{n}",
      "{date}",
    ]);
    expect(host.querySelector(".token-foot .preview")!.textContent).toBe("x.wav");
    await act(async () => button("Reset").click());
    expect(props.onPattern).toHaveBeenLastCalledWith("{name}-{tool}");
    await act(async () => button("Name tokens").click());
    expect(host.querySelector('[role="dialog"]')).toBeNull();
  });
});

describe("the end of the bar", () => {
  it.each([
    [0, 5, 0, null, "Activity"],
    [2, 5, 3, "2 of 5 saved", "Activity (3)"],
  ])("with %i of %i saved and %i logged", async (doneCount, fileCount, logCount, status, activity) => {
    await draw({ doneCount, fileCount, logCount });
    expect(host.querySelector(".status")?.textContent ?? null).toBe(status);
    const log = host.querySelector<HTMLButtonElement>(".outputbar-end button")!;
    expect(log.textContent).toBe(activity);
    await act(async () => log.click());
    expect(props.onOpenLog).toHaveBeenCalledOnce();
  });
});
