// Drives the real app window through WebKitWebDriver.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { createServer } from "node:net";
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { Builder, Capabilities, type WebDriver } from "selenium-webdriver";

export const BUILD_DIR = resolve(process.env.QA_BUILD_DIR ?? resolve(__dirname, "../../build"));
export const APP = resolve(BUILD_DIR, "quellotone-audio");

function freePort(): Promise<number> {
  return new Promise((ok, bad) => {
    const srv = createServer();
    srv.once("error", bad);
    srv.listen(0, "127.0.0.1", () => {
      const port = (srv.address() as { port: number }).port;
      srv.close(() => ok(port));
    });
  });
}

async function waitForServer(url: string, ms: number) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try {
      const res = await fetch(url + "/status");
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("WebKitWebDriver did not start");
}

function withTimeout<T>(p: Promise<T>, ms: number, what: string): Promise<T> {
  // Session creation hangs forever when automation is refused: bound every wait.
  return Promise.race([
    p,
    new Promise<T>((_, bad) => setTimeout(() => bad(new Error(`${what} timed out after ${ms} ms`)), ms)),
  ]);
}

export interface Session {
  driver: WebDriver;
  invoke<T = unknown>(cmd: string, args?: unknown): Promise<T>;
  // What the command was refused with; a command that succeeds fails the test.
  failure(cmd: string, args?: unknown): Promise<unknown>;
  close(): Promise<void>;
}

export interface InvokeResult<T> {
  ok?: T;
  err?: unknown;
}

export async function startApp(binary = APP, env: Record<string, string> = {}): Promise<Session> {
  if (!existsSync(binary)) throw new Error(`${binary} is not built`);
  const port = await freePort();
  const server: ChildProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
    stdio: ["ignore", "ignore", "inherit"],
    env: { ...process.env, ...env },
  });
  const url = `http://127.0.0.1:${port}`;
  try {
    await waitForServer(url, 10_000);
    const caps = new Capabilities();
    caps.setBrowserName("quellotone-audio");
    caps.set("webkitgtk:browserOptions", { binary, args: ["--automation"] });
    const driver = await withTimeout(
      new Builder().usingServer(url).withCapabilities(caps).build(),
      30_000,
      "creating the WebDriver session",
    );
    await driver.manage().setTimeouts({ script: 30_000, pageLoad: 30_000 });
    await waitForPage(driver);
    const invokeRaw = <T>(cmd: string, args?: unknown) =>
      driver.executeAsyncScript<InvokeResult<T>>(
        `const done = arguments[arguments.length - 1];
         window.__shell__.invoke(arguments[0], arguments[1]).then(
           (v) => done({ ok: v === undefined ? null : v }),
           (e) => done({ err: e }));`,
        cmd,
        args,
      );
    return {
      driver,
      async invoke<T>(cmd: string, args?: unknown) {
        const r = await invokeRaw<T>(cmd, args);
        if ("err" in r) throw r.err;
        return r.ok as T;
      },
      async failure(cmd: string, args?: unknown) {
        const r = await invokeRaw(cmd, args);
        if ("err" in r) return r.err;
        throw new Error(`${cmd} did not fail`);
      },
      async close() {
        const apps = childrenOf(server.pid);
        await withTimeout(driver.quit(), 10_000, "closing the session").catch(() => {});
        server.kill();
        // The next test may reuse the same data folder: let this app end first.
        await waitForExit(apps, 5_000);
      },
    };
  } catch (e) {
    server.kill();
    throw e;
  }
}

function childrenOf(pid: number | undefined): number[] {
  if (pid === undefined) return [];
  try {
    return execFileSync("pgrep", ["-P", String(pid)], { encoding: "utf8" })
      .split("\n")
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

async function waitForExit(pids: number[], ms: number) {
  const alive = (pid: number) => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  const end = Date.now() + ms;
  while (pids.some(alive) && Date.now() < end) await new Promise((r) => setTimeout(r, 25));
  for (const pid of pids.filter(alive)) process.kill(pid, "SIGKILL");
}

async function waitForPage(driver: WebDriver) {
  const end = Date.now() + 20_000;
  while (Date.now() < end) {
    const ready = await driver.executeScript<boolean>(
      "return document.readyState === 'complete' && !!window.__shell__ && !!document.querySelector('#root > *');",
    );
    if (ready) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("the page did not load");
}
