// Measures the time from the app's process start to the page's first paint.
// Usage: node bench/first-paint.mjs [runs]   (needs a display, e.g. under Xvfb)
//
// WebKitWebDriver starts the app; the process start comes from /proc (clock
// ticks since boot, turned into wall time through /proc/uptime) and the first
// paint from the page's own paint timing, both on the wall clock.
import { spawn, execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:net";
import { resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, Capabilities } from "selenium-webdriver";

const here = dirname(fileURLToPath(import.meta.url));
const app = resolve(process.env.QA_BUILD_DIR ?? resolve(here, "../../build"), "quellotone-audio");
const runs = Number(process.argv[2] ?? 9);
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

const freePort = () =>
  new Promise((ok) => {
    const srv = createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => ok(port));
    });
  });

function processStartEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[19]);
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  const bootEpochMs = Date.now() - uptime * 1000;
  return bootEpochMs + (startTicks / ticksPerSecond) * 1000;
}

async function once() {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore" });
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 200; i++) {
    try {
      if ((await fetch(url + "/status")).ok) break;
    } catch {}
    await new Promise((r) => setTimeout(r, 25));
  }
  const caps = new Capabilities();
  caps.setBrowserName("quellotone-audio");
  caps.set("webkitgtk:browserOptions", { binary: app, args: ["--automation"] });
  const session = await new Builder().usingServer(url).withCapabilities(caps).build();
  try {
    const pid = Number(execFileSync("pgrep", ["-n", "-P", String(driver.pid), "-f", app]).toString().trim());
    const started = processStartEpochMs(pid);
    let painted = null;
    for (let i = 0; i < 200 && painted === null; i++) {
      painted = await session.executeScript(`
        const p = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint")
               ?? performance.getEntriesByType("paint")[0];
        return p ? performance.timeOrigin + p.startTime : null;`);
      if (painted === null) await new Promise((r) => setTimeout(r, 25));
    }
    if (painted === null) throw new Error("the page reported no paint");
    return painted - started;
  } finally {
    await session.quit().catch(() => {});
    driver.kill();
  }
}

const times = [];
for (let i = 0; i < runs; i++) times.push(await once());
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`first paint after process start, ${runs} runs (ms): ${times.map((t) => t.toFixed(0)).join(" ")}`);
console.log(`median ${median.toFixed(0)} ms`);
