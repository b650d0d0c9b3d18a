import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type Session } from "./harness";

let app: Session;
let dir: string;
beforeAll(async () => {
  app = await startApp();
  dir = mkdtempSync(join(tmpdir(), "bridge-"));
});
afterAll(async () => {
  await app?.close();
  rmSync(dir, { recursive: true, force: true });
});

describe("the embedded page", () => {
  it("loads from the app's own scheme with the app's title", async () => {
    expect(await app.driver.getTitle()).toBe("Quellotone Audio");
    expect(await app.driver.getCurrentUrl()).toBe("quellotone://localhost/index.html");
    const loaded = await app.driver.executeScript<{ script: string; sheets: number; heading: string }>(
      `return {
         script: document.querySelector('script[type=module]').getAttribute('src'),
         sheets: document.styleSheets.length,
         heading: document.querySelector('#root .title')?.textContent,
       }`,
    );
    expect(loaded.script).toMatch(/^\/assets\/index-[\w-]+\.js$/);
    expect(loaded.sheets).toBe(1);
    expect(loaded.heading).toBe("Quellotone Audio");
  });

  it("opens the window at 900 x 640", async () => {
    const rect = await app.driver.manage().window().getRect();
    expect([rect.width, rect.height]).toEqual([900, 640]);
  });
});

describe("command names", () => {
  it("answers dev_start's constant, also with extra arguments or raw bytes", async () => {
    const expected = { files: [], action: null, look: null, marks: [] };
    expect(await app.invoke("dev_start")).toEqual(expected);
    expect(await app.invoke("dev_start", { extra: 1 })).toEqual(expected);
    const raw = await app.driver.executeAsyncScript(
      `const done = arguments[0];
       window.__shell__.invoke("dev_start", new Uint8Array([1, 2, 3])).then(done, (e) => done({ err: e }));`,
    );
    expect(raw).toEqual(expected);
  });

  it.each(["dev_Start", "dev_start ", "files_exists", "nothing", "plugin:nothing|x"])(
    "refuses %j with the not-found text",
    async (name) => {
      expect(await app.failure(name)).toBe(`Command ${name} not found`);
    },
  );
});

describe("files_exist", () => {
  it("answers one boolean per path", async () => {
    mkdirSync(join(dir, "folder"));
    writeFileSync(join(dir, "take.wav"), "x");
    symlinkSync(join(dir, "take.wav"), join(dir, "link.wav"));
    const paths = ["folder", "missing.wav", "take.wav", "link.wav", "take.wav"].map((p) => join(dir, p));
    expect(await app.invoke("files_exist", { paths })).toEqual([false, false, true, true, true]);
    expect(await app.invoke("files_exist", { paths: [] })).toEqual([]);
  });

  it("refuses bad arguments with the reader's texts", async () => {
    expect(await app.failure("files_exist", {})).toBe(
      "invalid args `paths` for command `files_exist`: command files_exist missing required key paths",
    );
    expect(await app.failure("files_exist", { paths: ["a", 2] })).toBe(
      "invalid args `paths` for command `files_exist`: invalid type: integer `2`, expected a string",
    );
    expect(await app.failure("files_exist", { paths: "a" })).toBe(
      'invalid args `paths` for command `files_exist`: invalid type: string "a", expected a sequence',
    );
  });
});

describe("the bridge", () => {
  async function rawCall(body: string, headers: Record<string, string>) {
    return app.driver.executeAsyncScript<{ status: number; text: string }>(
      `const [body, headers, done] = arguments;
       fetch("/__ipc__/dev_start", { method: "POST", body, headers })
         .then(async (r) => done({ status: r.status, text: await r.text() }))
         .catch((e) => done({ status: -1, text: String(e) }));`,
      body,
      headers,
    );
  }

  it("refuses a call without this launch's key", async () => {
    const r = await rawCall("{}", { "Content-Type": "application/json", "X-Shell-Key": "guess" });
    expect(r.status).toBe(403);
  });
});
