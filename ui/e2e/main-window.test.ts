// The main job in the real window: files dropped through the X drag-and-drop
// protocol, a tool run over them with real run_job calls on generated audio,
// the three ways to stop, and the settings kept across a restart.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { By, type WebDriver } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILD_DIR, startApp, type Session } from "./harness";

const X_DESKTOP = resolve(BUILD_DIR, "x-desktop");
const ARTIFACTS = resolve(BUILD_DIR, "e2e-artifacts");

let app: Session;
let dir: string;
let env: Record<string, string>;
let xvfb: ReturnType<typeof spawn>;

// A display of its own, so that a drag finds this window alone.
function startXvfb(): Promise<string> {
  xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  return new Promise((ok, bad) => {
    let text = "";
    xvfb.stdio[3]!.on("data", (d) => {
      text += d;
      if (text.includes("\n")) ok(":" + text.trim());
    });
    xvfb.once("exit", () => bad(new Error("Xvfb ended")));
  });
}

function tone(name: string, seconds: number, source = "sine=frequency=440"): string {
  const path = join(dir, name);
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", `${source}:d=${seconds}:r=48000`, "-y", path]);
  return path;
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "main-window-"));
  mkdirSync(ARTIFACTS, { recursive: true });
  env = { DISPLAY: await startXvfb(), XDG_DATA_HOME: join(dir, "data") };
  app = await startApp(undefined, env);
});
afterAll(async () => {
  await app?.close();
  xvfb?.kill();
  rmSync(dir, { recursive: true, force: true });
});

function drop(paths: string[]) {
  const run = spawnSync(X_DESKTOP, ["drag", "Quellotone Audio", "640", "300", "drop", ...paths], {
    encoding: "utf8",
    timeout: 20_000,
    env: { ...process.env, DISPLAY: env.DISPLAY },
  });
  expect(run.status, run.stderr).toBe(0);
}

interface Row {
  name: string;
  status: string;
  selected: string | null;
}

const rows = (driver: WebDriver) =>
  driver.executeScript<Row[]>(
    `return [...document.querySelectorAll(':is([role="list"], [role="listbox"]) > .row-item')].map((row) => ({
       name: row.querySelector(".row-title").textContent,
       status: row.querySelector(".row-subtitle").textContent,
       selected: row.getAttribute("aria-selected"),
     }));`,
  );

async function until<T>(what: string, read: () => Promise<T>, ok: (value: T) => boolean, ms = 30_000): Promise<T> {
  const end = Date.now() + ms;
  let value = await read();
  while (!ok(value)) {
    if (Date.now() > end) throw new Error(`${what}: still ${JSON.stringify(value)}`);
    await new Promise((r) => setTimeout(r, 50));
    value = await read();
  }
  return value;
}

const statuses = async () => (await rows(app.driver)).map((r) => r.status);
const text = (css: string) =>
  app.driver.executeScript<string | null>(`return document.querySelector(arguments[0])?.textContent ?? null;`, css);
const banner = () => text('.banner[role="status"] .banner-text');
const button = (label: string) =>
  app.driver.findElement(By.xpath(`//button[normalize-space()="${label}" or @aria-label="${label}"]`));
const chooseTool = (label: string) => app.driver.findElement(By.xpath(`//aside//button[normalize-space()="${label}"]`)).click();
// The window's picture lags behind the page: let it repaint before the shot.
async function shoot(name: string) {
  await app.driver.sleep(300);
  writeFileSync(join(ARTIFACTS, `main-window-${name}.png`), await app.driver.takeScreenshot(), "base64");
}

/** Records every status line any row shows from now on. */
const watchStatuses = () =>
  app.driver.executeScript(
    `window.__seen = [];
     new MutationObserver(() => {
       for (const s of document.querySelectorAll('[role="list"] .row-subtitle')) window.__seen.push(s.textContent);
     }).observe(document.body, { subtree: true, childList: true, characterData: true });`,
  );
const seen = () => app.driver.executeScript<string[]>("return window.__seen");

async function clearList() {
  if ((await rows(app.driver)).length > 0) await button("Clear list").click();
  await until("the list empties", () => rows(app.driver), (r) => r.length === 0);
}

async function dismissBanner() {
  if ((await banner()) !== null) await button("Dismiss").click();
}

describe("the main window", () => {
  // Long enough for a conversion to report progress, short ones for the noise tool.
  let a: string, b: string, c: string, x: string, y: string, long: string;
  beforeAll(() => {
    a = tone("a.wav", 120);
    b = tone("b.wav", 120, "sine=frequency=660");
    c = tone("c.wav", 120, "sine=frequency=880");
    x = tone("x.wav", 4);
    y = tone("y.wav", 4, "sine=frequency=660");
    long = tone("long.wav", 900, "anoisesrc=a=0.3");
  });

  it("lists dropped audio files as waiting, in drop order, and selects the first", async () => {
    expect(await text(".status-page h2")).toBe("Drop audio files here");
    expect(await text(".headerbar-title .subtitle")).toBe("Cleans up fans, hum, traffic and room noise.");
    await shoot("empty");
    const notes = join(dir, "notes.txt");
    writeFileSync(notes, "not audio");
    drop([a, notes, b, c]);
    const listed = await until("three rows", () => rows(app.driver), (r) => r.length === 3);
    expect(listed.map((r) => [r.name, r.status])).toEqual([
      ["a.wav", "Waiting"],
      ["b.wav", "Waiting"],
      ["c.wav", "Waiting"],
    ]);
    expect(await text(".list-header .title")).toBe("3 files");
    expect(await text(".headerbar-title .subtitle")).toBe("3 files · Cleans up fans, hum, traffic and room noise.");

    drop([b, a]);
    await app.driver.sleep(500);
    expect((await rows(app.driver)).length).toBe(3);

    await chooseTool("Cut");
    expect((await rows(app.driver)).map((r) => r.selected)).toEqual(["true", "false", "false"]);
    expect(await text(".headerbar-end button.suggested")).toBe("Cut 1 file");
    await app.driver.findElements(By.css('[role="listbox"] > .row-item')).then((r) => r[2].click());
    expect((await rows(app.driver)).map((r) => r.selected)).toEqual(["false", "false", "true"]);
    await chooseTool("Convert");
    expect((await rows(app.driver)).map((r) => r.selected)).toEqual([null, null, null]);
    await shoot("list");
  });

  it("converts three files with live progress and ends with the success banner", async () => {
    await watchStatuses();
    await button("Convert 3 files").click();
    await until("the run starts", () => text(".headerbar-title .subtitle"), (t) => t?.startsWith("Working on file") ?? false);
    await shoot("run");
    const done = await until("all saved", statuses, (s) => s.every((t) => t.startsWith("Saved")));
    expect(done).toEqual(["Saved as a.mp3", "Saved as b.mp3", "Saved as c.mp3"]);
    expect((await seen()).some((t) => /^Converting… \d+%$/.test(t))).toBe(true);
    expect(await banner()).toBe("Converted 3 files to mp3.");
    expect(await app.driver.findElement(By.css(".banner")).getAttribute("class")).toBe("banner banner-ok");
    expect(await text(".outputbar .status")).toBe("3 of 3 saved");
    for (const name of ["a.mp3", "b.mp3", "c.mp3"]) expect(existsSync(join(dir, name))).toBe(true);
    expect(await text(".headerbar-end button.suggested")).toBe("Pick a file");
    await shoot("after-run");
  });

  it("resets the files to run again and clears the list", async () => {
    await button("Reset files").click();
    expect(await statuses()).toEqual(["Waiting", "Waiting", "Waiting"]);
    expect(await text(".headerbar-end button.suggested")).toBe("Convert 3 files");
    expect(await text(".outputbar .status")).toBeNull();
    await clearList();
    expect(await text(".status-page h2")).toBe("Drop audio files here");
    await dismissBanner();
  });

  it('"Stop" during the first file saves nothing and puts it back to waiting', async () => {
    await chooseTool("Enhance");
    drop([long, x]);
    await until("two rows", () => rows(app.driver), (r) => r.length === 2);
    await button("Enhance 2 files").click();
    await until("the first file works", statuses, (s) => s[0] !== "Waiting" && s[0] !== "Starting…");
    await button("Stop").click();
    expect(await until("a banner", banner, (t) => t !== null)).toBe("Stopped before anything was saved.");
    expect(await app.driver.findElement(By.css(".banner")).getAttribute("class")).toBe("banner");
    expect(await statuses()).toEqual(["Waiting", "Waiting"]);
    await clearList();
    await dismissBanner();
  });

  it("a row's stop ends only that file and the run goes on", async () => {
    await chooseTool("Remove noise");
    drop([x, long, y]);
    await until("three rows", () => rows(app.driver), (r) => r.length === 3);
    await button("Remove noise 3 files").click();
    await until("the second file works", statuses, (s) => s[1] !== "Waiting");
    await app.driver.findElement(By.css('[role="list"] > .row-item:nth-child(2) button[aria-label="Stop this file"]')).click();
    expect(await until("a banner", banner, (t) => t !== null, 60_000)).toBe("Removed the noise from 2 of 3 files.");
    expect(await statuses()).toEqual(["Saved as x-clean.wav", "Waiting", "Saved as y-clean.wav"]);
    await clearList();
    await dismissBanner();
  });

  it("shows why a file failed", async () => {
    const bad = join(dir, "bad.wav");
    writeFileSync(bad, "this is no audio");
    await chooseTool("Convert");
    drop([bad]);
    await until("one row", () => rows(app.driver), (r) => r.length === 1);
    await button("Convert 1 file").click();
    const [status] = await until("the failure", statuses, (s) => s[0].startsWith("Failed: "));
    expect(status.length).toBeGreaterThan("Failed: ".length);
    expect(await app.driver.findElement(By.css('[role="list"] .row-subtitle')).getAttribute("class")).toBe("row-subtitle status-error");
    expect(await banner()).toBe("Couldn’t convert “bad.wav”. See the error in the list.");
    await clearList();
    await dismissBanner();
  });

  it("keeps the name pattern across a restart", async () => {
    const field = app.driver.findElement(By.id("name-pattern"));
    await field.clear();
    await field.sendKeys("{name}_{n}");
    await app.close();
    app = await startApp(undefined, env);
    expect(await app.driver.findElement(By.id("name-pattern")).getAttribute("value")).toBe("{name}_{n}");
  });
});
