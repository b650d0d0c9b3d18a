// What the window benchmarks share: where the build is, a display of their
// own, a free port for WebKitWebDriver, and small waiting helpers.
import { execFileSync, spawn } from "node:child_process";
import { createServer } from "node:net";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, Capabilities } from "selenium-webdriver";

const here = dirname(fileURLToPath(import.meta.url));
export const buildDir = resolve(process.env.QA_BUILD_DIR ?? resolve(here, "../../build"));
export const app = resolve(buildDir, "quellotone-audio");
export const xDesktop = resolve(buildDir, "x-desktop");

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

export const freePort = () =>
  new Promise((ok) => {
    const srv = createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => ok(port));
    });
  });

// A display of its own, so that a drag finds this window alone.
export function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  return new Promise((ok, bad) => {
    let text = "";
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) ok({ xvfb, display: ":" + text.trim() });
    });
    xvfb.once("exit", () => bad(new Error("Xvfb ended")));
  });
}

export async function until(what, read, ms = 120_000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what} timed out`);
    await sleep(20);
  }
}

// WebKitWebDriver on a free port, for the app on that display with its own data folder.
export async function startDriverServer(display, dataHome) {
  const port = await freePort();
  const server = spawn("WebKitWebDriver", [`--port=${port}`], {
    stdio: "ignore",
    env: { ...process.env, DISPLAY: display, XDG_DATA_HOME: dataHome },
  });
  return { server, url: `http://127.0.0.1:${port}` };
}

// Starts the app through the server and waits until its page and window are up.
export async function openWindow(url, display, scriptTimeout) {
  await until("WebKitWebDriver", () => fetch(url + "/status").then((r) => r.ok, () => false), 10_000);
  const caps = new Capabilities();
  caps.setBrowserName("quellotone-audio");
  caps.set("webkitgtk:browserOptions", { binary: app, args: ["--automation"] });
  const driver = await new Builder().usingServer(url).withCapabilities(caps).build();
  await driver.manage().setTimeouts({ script: scriptTimeout });
  await until("the page", () =>
    driver.executeScript("return document.readyState === 'complete' && !!window.__shell__ && !!document.querySelector('#root > *');"),
  );
  execFileSync(xDesktop, ["wait", "Quellotone Audio"], { env: { ...process.env, DISPLAY: display } });
  return driver;
}
