import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { spawn, spawnSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILD_DIR, startApp, type Session } from "./harness";

// The shipped app plus test commands, on a display and a session bus of its
// own so that drags find this window alone and no real file manager answers;
// the desktop's default handler for web, mail and phone links and for folders
// is a script that notes what it was given.
const EMITTING_APP = resolve(BUILD_DIR, "emitting-app");
const X_DESKTOP = resolve(BUILD_DIR, "x-desktop");

let app: Session;
let dir: string;
let opened: string;
let display: string;
const daemons: ReturnType<typeof spawn>[] = [];

// Starts a daemon that writes where to reach it as a line on descriptor fd.
function startDaemon(command: string, args: string[], fd: 1 | 3): Promise<string> {
  const stdio: ("ignore" | "pipe")[] = ["ignore", "ignore", "ignore"];
  stdio[fd] = "pipe";
  const daemon = spawn(command, args, { stdio });
  daemons.push(daemon);
  return new Promise((ok, bad) => {
    let text = "";
    daemon.stdio[fd]!.on("data", (d) => {
      text += d;
      if (text.includes("\n")) ok(text.trim());
    });
    daemon.once("exit", () => bad(new Error(`${command} ended`)));
  });
}

function fakeDesktop(root: string) {
  opened = join(root, "opened.txt");
  const handler = join(root, "handler.sh");
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(handler, 0o755);
  const apps = join(root, "data", "applications");
  mkdirSync(apps, { recursive: true });
  const types = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "inode/directory"];
  writeFileSync(
    join(apps, "qa-handler.desktop"),
    `[Desktop Entry]\nType=Application\nName=Handler\nExec=${handler} %u\nMimeType=${types.join(";")};\nNoDisplay=true\n`,
  );
  mkdirSync(join(root, "config"), { recursive: true });
  writeFileSync(
    join(root, "config", "mimeapps.list"),
    `[Default Applications]\n${types.map((t) => `${t}=qa-handler.desktop`).join("\n")}\n`,
  );
  return { XDG_DATA_HOME: join(root, "data"), XDG_CONFIG_HOME: join(root, "config") };
}

const openedSoFar = () => (existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : []);

async function waitForOpened(count: number): Promise<string[]> {
  const end = Date.now() + 10_000;
  while (Date.now() < end) {
    const lines = openedSoFar();
    if (lines.length >= count) return lines;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`the handler was not started ${count} times`);
}

// Bytes that differ from their neighbours, so a wrong offset shows.
const CONTENT = Buffer.from(Array.from({ length: 5000 }, (_, i) => (i * 7) % 251));

function fetchStatus(path: string): Promise<number | "error"> {
  return app.driver.executeAsyncScript(
    `const [path, done] = arguments;
     fetch(window.__shell__.convertFileSrc(path)).then((r) => done(r.status), () => done("error"));`,
    path,
  );
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "permissions-"));
  display = ":" + (await startDaemon("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], 3));
  const bus = await startDaemon("dbus-daemon", ["--session", "--nofork", "--print-address=1"], 1);
  app = await startApp(EMITTING_APP, { ...fakeDesktop(dir), DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: bus });
});
afterAll(async () => {
  await app?.close();
  for (const d of daemons) d.kill();
  rmSync(dir, { recursive: true, force: true });
});

describe("the grants", () => {
  it.each([
    "plugin:shell|spawn",
    "plugin:shell|execute",
    "plugin:shell|kill",
    "plugin:process|exit",
    "plugin:window|set_size",
    "plugin:window|close",
    "plugin:webview|create_webview",
    "plugin:opener|open_path",
  ])("refuse %s", async (key) => {
    expect(await app.failure(key, {})).toBe(`Command ${key} not allowed by ACL`);
  });

  it("answer the version", async () => {
    expect(await app.invoke("plugin:app|version")).toBe("1.1.0");
  });

  it("let the page set the window theme, which the page's colour preference follows", async () => {
    // The web process learns of the new theme a moment after the call returns.
    const darkSoon = async (want: boolean) => {
      const end = Date.now() + 5_000;
      for (;;) {
        const dark = await app.driver.executeScript<boolean>("return matchMedia('(prefers-color-scheme: dark)').matches");
        if (dark === want || Date.now() > end) return dark;
        await new Promise((r) => setTimeout(r, 50));
      }
    };
    // A page of the app without the front end, which would itself follow the
    // colour preference while its appearance is Auto.
    await app.driver.get("quellotone://localhost/no-front-end");
    // This display's desktop asks for light colours.
    expect(await darkSoon(false)).toBe(false);
    expect(await app.invoke("plugin:window|set_theme", { value: "dark" })).toBe(null);
    expect(await darkSoon(true)).toBe(true);
    expect(await app.invoke("plugin:window|set_theme", { value: "light" })).toBe(null);
    expect(await darkSoon(false)).toBe(false);
    await app.invoke("plugin:window|set_theme", { value: "dark" });
    expect(await darkSoon(true)).toBe(true);
    expect(await app.invoke("plugin:window|set_theme", {})).toBe(null);
    expect(await darkSoon(false)).toBe(false);
    expect(await app.failure("plugin:window|set_theme", { value: "dim" })).toBe(
      "invalid args `value` for command `plugin:window|set_theme`: unknown variant `dim`, expected `light` or `dark`",
    );
    await app.driver.get("quellotone://localhost/index.html");
  });
});

describe("the opener", () => {
  it("refuses URLs outside its scope", async () => {
    for (const url of ["file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/"])
      expect(await app.failure("plugin:opener|open_url", { url })).toBe(`Not allowed to open url ${url}`);
  });

  it("hands web and mail links to the desktop's default handler", async () => {
    await app.invoke("plugin:opener|open_url", { url: "https://example.com/docs/?q=1" });
    await app.invoke("plugin:opener|open_url", { url: "mailto:help@example.com" });
    expect(await waitForOpened(2)).toEqual(["https://example.com/docs/?q=1", "mailto:help@example.com"]);
  });
});

describe("revealing files", () => {
  let folder: string;
  let file: string;
  beforeAll(() => {
    folder = join(dir, "reveal-me");
    file = join(folder, "take.wav");
    mkdirSync(folder);
    writeFileSync(file, "x");
  });

  it("asks the file manager to show the items selected", async () => {
    const log = join(dir, "shown.txt");
    await app.invoke("test_file_manager", { log });
    try {
      expect(await app.invoke("plugin:opener|reveal_item_in_dir", { paths: [file, folder] })).toBe(null);
      expect(readFileSync(log, "utf8")).toBe(`file://${file}\nfile://${folder}\n`);
    } finally {
      await app.invoke("test_file_manager", { log: null });
    }
  });

  it("opens the containing folder when no file manager answers", async () => {
    const before = openedSoFar().length;
    expect(await app.invoke("plugin:opener|reveal_item_in_dir", { paths: [file] })).toBe(null);
    expect((await waitForOpened(before + 1)).at(-1)).toBe(folder);
  });

  it("refuses paths that do not exist", async () => {
    expect(await app.failure("plugin:opener|reveal_item_in_dir", { paths: [join(folder, "gone.wav")] })).toBe(
      `Cannot reveal ${join(folder, "gone.wav")}: No such file or directory (os error 2)`,
    );
  });
});

describe("the asset scheme", () => {
  interface Fetched {
    status?: number;
    range?: string | null;
    acceptRanges?: string | null;
    length?: number;
    first?: number[];
    error?: string;
  }
  const fetchAsset = (path: string, range?: string) =>
    app.driver.executeAsyncScript<Fetched>(
      `const [path, range, done] = arguments;
       fetch(window.__shell__.convertFileSrc(path), range ? { headers: { Range: range } } : {})
         .then(async (r) => {
           const body = new Uint8Array(await r.arrayBuffer());
           done({ status: r.status, range: r.headers.get("Content-Range"), acceptRanges: r.headers.get("Accept-Ranges"),
                  length: body.length, first: [...body.slice(0, 4)] });
         })
         .catch((e) => done({ error: String(e) }));`,
      path,
      range ?? null,
    );
  const sound = CONTENT;
  let inScope: string;
  let sibling: string;
  beforeAll(async () => {
    mkdirSync(join(dir, "music #1"));
    inScope = join(dir, "music #1", "take é.wav");
    sibling = join(dir, "music #1", "other.wav");
    writeFileSync(inScope, sound);
    writeFileSync(sibling, sound);
    await app.invoke("test_allow_asset", { path: inScope });
  });

  it("forms URLs from the whole path, percent-encoded", async () => {
    expect(await app.driver.executeScript("return window.__shell__.convertFileSrc('/a b/c#d?.wav')")).toBe(
      "asset://localhost/%2Fa%20b%2Fc%23d%3F.wav",
    );
  });

  it("serves a file in scope, whole or by range", async () => {
    const whole = await fetchAsset(inScope);
    expect(whole).toMatchObject({ status: 200, acceptRanges: "bytes", length: sound.length });
    expect(whole.first).toEqual([...sound.subarray(0, 4)]);

    const part = await fetchAsset(inScope, "bytes=8-11");
    expect(part).toMatchObject({ status: 206, range: `bytes 8-11/${sound.length}`, length: 4 });
    expect(part.first).toEqual([...sound.subarray(8, 12)]);

    const tail = await fetchAsset(inScope, "bytes=-2");
    expect(tail).toMatchObject({ status: 206, range: `bytes ${sound.length - 2}-${sound.length - 1}/${sound.length}` });
    expect(tail.first).toEqual([...sound.subarray(sound.length - 2)]);

    expect(await fetchAsset(inScope, `bytes=${sound.length}-`)).toMatchObject({ status: 416 });
  });

  it("fails to load any other path", async () => {
    const folder = join(dir, "music #1");
    await app.invoke("test_allow_asset", { path: folder });
    for (const path of [sibling, folder, `${folder}/./take é.wav`, `${folder}//take é.wav`, "/etc/passwd"])
      expect((await fetchAsset(path)).error).toMatch(/Error/);
  });
});

describe("navigation", () => {
  const pageUrl = () => app.driver.getCurrentUrl();

  it("stays on the app's pages", async () => {
    for (const target of ["https://example.com/", "file:///etc/passwd", "asset://localhost/%2Fetc%2Fpasswd"]) {
      await app.driver.executeScript("location.href = arguments[0]", target);
      await new Promise((r) => setTimeout(r, 300));
      expect(await pageUrl()).toBe("quellotone://localhost/index.html");
    }
    expect(await app.driver.executeScript("return window.open('https://example.com/') === null")).toBe(true);
  });

  it("opens a link the user follows in the default browser", async () => {
    const before = openedSoFar().length;
    await app.driver.executeScript(
      `const a = document.createElement("a");
       a.id = "outside"; a.href = "https://example.com/help"; a.textContent = "help";
       a.style = "position:fixed;top:0;left:0;z-index:99999;padding:20px;background:#fff";
       document.body.append(a);`,
    );
    await app.driver.findElement({ id: "outside" }).click();
    expect((await waitForOpened(before + 1)).at(-1)).toBe("https://example.com/help");
    expect(await pageUrl()).toBe("quellotone://localhost/index.html");
    await app.driver.executeScript("document.getElementById('outside').remove()");
  });
});

describe("dropped files", () => {
  interface Seen {
    event: string;
    payload: { paths?: string[]; position?: { x: number; y: number } } | null;
  }
  let dropped: string;
  beforeAll(async () => {
    dropped = join(dir, "dropped take.wav");
    writeFileSync(dropped, CONTENT);
    await app.driver.executeAsyncScript(
      `const done = arguments[0];
       window.__drops = [];
       Promise.all(["drag-enter", "drag-over", "drag-drop", "drag-leave"].map((name) =>
         window.__shell__.listen(name, (e) => window.__drops.push({ event: e.event, payload: e.payload }))))
         .then(() => done());`,
    );
  });

  // Drags the files from another program, as a file manager would.
  async function drag(mode: "drop" | "leave", ...paths: string[]): Promise<{ out: string; seen: Seen[] }> {
    await app.driver.executeScript("window.__drops = []");
    const run = spawnSync(X_DESKTOP, ["drag", "Quellotone Audio", "200", "150", mode, ...paths], {
      encoding: "utf8",
      timeout: 20_000,
      env: { ...process.env, DISPLAY: display },
    });
    expect(run.status, run.stderr).toBe(0);
    const want = mode === "drop" ? "drag-drop" : "drag-leave";
    const end = Date.now() + 5_000;
    for (;;) {
      const seen = await app.driver.executeScript<Seen[]>("return window.__drops");
      if (seen.some((s) => s.event === want) || Date.now() > end) return { out: run.stdout, seen };
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  it("reach the page as events, join the asset scope and do not navigate", async () => {
    const before = await fetchStatus(dropped);
    const { out, seen } = await drag("drop", dropped);
    expect(out).toBe("status accept\nstatus accept\nstatus accept\nfinished accept\n");
    expect(seen.map((s) => s.event)).toEqual(["drag-enter", "drag-over", "drag-over", "drag-drop"]);
    expect(seen[0].payload).toEqual({ paths: [dropped], position: { x: 200, y: 150 } });
    expect(seen[2].payload).toEqual({ position: { x: 220, y: 170 } });
    expect(seen[3].payload).toEqual({ paths: [dropped], position: { x: 220, y: 170 } });
    expect(await app.driver.getCurrentUrl()).toBe("quellotone://localhost/index.html");
    expect(before).toBe("error");
    expect(await fetchStatus(dropped)).toBe(200);
  });

  it("tell the page when the files leave without a drop", async () => {
    const other = join(dir, "left.wav");
    writeFileSync(other, CONTENT);
    const { seen } = await drag("leave", other);
    expect(seen.map((s) => s.event)).toEqual(["drag-enter", "drag-over", "drag-over", "drag-leave"]);
    expect(seen[3].payload).toBe(null);
    expect(await fetchStatus(other)).toBe("error");
  });
});

// Last: the dialog stays open, and modal, until the app ends.
describe("the open dialog", () => {
  it("refuses options of the wrong type", async () => {
    expect(await app.failure("plugin:dialog|open", { options: { multiple: "yes" } })).toBe(
      'invalid args `options` for command `plugin:dialog|open`: `multiple`: invalid type: string "yes", expected a boolean',
    );
  });

  it("opens a native dialog titled as asked", async () => {
    await app.driver.executeScript(
      `window.__shell__.invoke("plugin:dialog|open", {
         options: { title: "Add audio files", multiple: true, filters: [{ name: "Audio", extensions: ["wav", "mp3"] }] },
       });`,
    );
    const wait = spawnSync(X_DESKTOP, ["wait", "Add audio files"], {
      encoding: "utf8",
      timeout: 20_000,
      env: { ...process.env, DISPLAY: display },
    });
    expect(wait.status, wait.stderr).toBe(0);
  });
});
