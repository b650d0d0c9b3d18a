// Measures the time from the app's process start to the page's first paint.
// Usage: node bench/first-paint.mjs [runs] [--stored]   (needs a display, e.g. under Xvfb)
// With --stored, every run starts with an appearance already in local storage
// (macOS, dark, purple), which the page applies before its first paint.
//
// WebKitWebDriver starts the app; the process start comes from /proc (clock
// ticks since boot, turned into wall time through /proc/uptime) and the first
// paint from the page's own paint timing, both on the wall clock.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { resolve } from "node:path";
import { Builder, Capabilities } from "selenium-webdriver";
import { app, freePort } from "./bench-support.mjs";

const runs = Number(process.argv.find((a) => /^\d+$/.test(a)) ?? 9);
const stored = process.argv.includes("--stored");
// Each measurement series gets a data folder of its own, away from the user's.
const dataHome = mkdtempSync(resolve(tmpdir(), "first-paint-"));
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

function processStartEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[19]);
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  const bootEpochMs = Date.now() - uptime * 1000;
  return bootEpochMs + (startTicks / ticksPerSecond) * 1000;
}

async function once(prepare) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    stdio: "ignore",
    env: { ...process.env, XDG_DATA_HOME: dataHome },
  });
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
    if (prepare) {
      await session.executeScript(
        `localStorage.setItem("quellotone.appearance", JSON.stringify({ style: "mac", scheme: "dark", accent: "purple" }))`,
      );
      return 0;
    }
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

if (stored) await once(true);
const times = [];
for (let i = 0; i < runs; i++) times.push(await once());
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`first paint after process start, ${runs} runs (ms): ${times.map((t) => t.toFixed(0)).join(" ")}`);
console.log(`median ${median.toFixed(0)} ms${stored ? " (with a stored appearance)" : ""}`);
rmSync(dataHome, { recursive: true, force: true });
