import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, expect, it } from "vitest";
import { startApp } from "./harness";

const dataHome = mkdtempSync(join(tmpdir(), "data-home-"));
afterAll(() => rmSync(dataHome, { recursive: true, force: true }));

it("keeps the page's local storage across runs, in the identifier's data folder", async () => {
  const first = await startApp(undefined, { XDG_DATA_HOME: dataHome });
  await first.driver.executeScript("localStorage.setItem('quellotone.probe', JSON.stringify('kept'))");
  await first.close();
  expect(existsSync(join(dataHome, "com.quellotone.audio"))).toBe(true);

  const second = await startApp(undefined, { XDG_DATA_HOME: dataHome });
  try {
    expect(await second.driver.executeScript("return localStorage.getItem('quellotone.probe')")).toBe('"kept"');
  } finally {
    await second.close();
  }
});
