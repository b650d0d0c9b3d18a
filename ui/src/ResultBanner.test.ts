import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RunSummary } from "./records";
import { ResultBanner } from "./ResultBanner";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLElement;
let root: Root;
beforeEach(() => {
  vi.useFakeTimers();
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  vi.useRealTimers();
});

const show = (result: RunSummary, onDismiss: () => void) =>
  act(async () => root.render(createElement(ResultBanner, { result, onDismiss })));

describe("ResultBanner", () => {
  it.each([
    [{ ok: true, text: "Enhanced 3 files.", reveal: "/o/a.wav" }, 5_000, "banner banner-ok", ["Open folder", ""]],
    [{ ok: false, text: "Stopped before anything was saved." }, 10_000, "banner", [""]],
  ])("%j closes after %i ms", async (result, ms, classes, buttons) => {
    const dismiss = vi.fn();
    await show(result, dismiss);
    const banner = host.querySelector('[role="status"]')!;
    expect(banner.className).toBe(classes);
    expect([...banner.querySelectorAll("button")].map((b) => b.textContent)).toEqual(buttons);
    await act(async () => vi.advanceTimersByTime(ms - 1));
    expect(dismiss).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(dismiss).toHaveBeenCalledTimes(1);
  });

  it("starts over for a newer result", async () => {
    const dismiss = vi.fn();
    await show({ ok: true, text: "Enhanced 1 file." }, dismiss);
    await act(async () => vi.advanceTimersByTime(4_000));
    await show({ ok: false, text: "Stopped before anything was saved." }, dismiss);
    await act(async () => vi.advanceTimersByTime(9_999));
    expect(dismiss).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(dismiss).toHaveBeenCalledTimes(1);
  });
});
