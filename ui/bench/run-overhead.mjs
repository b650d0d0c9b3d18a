// Measures what the front end and the bridge add per file to a run of the
// real window, beyond the back end's own run_job time (goal: under 30 ms).
// Usage: node bench/run-overhead.mjs [rounds]   (default 5; starts its own Xvfb)
//   env QA_BUILD_DIR: the build folder with quellotone-audio and x-desktop
//
// Each round converts the same 50 short WAV files to mp3 twice:
//   - through the window: from the click on "Convert 50 files" to the success
//     banner, timed in the page (a capture click listener and a
//     MutationObserver; nothing of the page's own code is wrapped);
//   - from the page, calling window.__shell__.invoke("run_job", ...) for the
//     same files one after another with the arguments the window would use,
//     timing each call.
// Overhead per file = (window's run - sum of the direct run_job calls) / 50.
// The order of the two alternates from round to round so that neither always
// finds the caches warmer.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { xDesktop, sleep, median, startXvfb, until, startDriverServer, openWindow } from "./bench-support.mjs";

const rounds = Number(process.argv[2] ?? 5);
const COUNT = 50;
const ROWS = '[role="list"] > .row-item';
// What the window sends by default for Convert.
const ACTION = { kind: "convert", format: "mp3", bitrate: "192k" };

const dir = mkdtempSync(join(tmpdir(), "qa-bench-run-"));
const sources = join(dir, "in");
const directOut = join(dir, "direct");
mkdirSync(sources);
mkdirSync(directOut);
const { xvfb, display } = await startXvfb();
const { server, url } = await startDriverServer(display, join(dir, "data"));
let driver;
try {
  const paths = [];
  for (let i = 0; i < COUNT; i++) {
    const path = join(sources, `clip-${String(i + 1).padStart(2, "0")}.wav`);
    const source = `sine=frequency=${220 + 10 * i}:d=0.5:r=48000`;
    execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", source, "-y", path]);
    paths.push(path);
  }
  const inputs = new Set(readdirSync(sources));
  // Both runs start from folders holding nothing but the inputs.
  const clearOutputs = () => {
    for (const name of readdirSync(sources)) if (!inputs.has(name)) rmSync(join(sources, name));
    for (const name of readdirSync(directOut)) rmSync(join(directOut, name));
  };

  driver = await openWindow(url, display, 300_000);

  const button = (label) => driver.findElement(By.xpath(`//button[normalize-space()="${label}" or @aria-label="${label}"]`));
  await driver.findElement(By.xpath('//aside//button[normalize-space()="Convert"]')).click();
  const dropped = spawnSync(xDesktop, ["drag", "Quellotone Audio", "640", "300", "drop", ...paths], {
    encoding: "utf8",
    timeout: 20_000,
    env: { ...process.env, DISPLAY: display },
  });
  if (dropped.status !== 0) throw new Error(`x-desktop failed: ${dropped.stderr}`);
  await until("50 rows", () => driver.executeScript(`return document.querySelectorAll(arguments[0]).length === arguments[1]`, ROWS, COUNT));
  // The name pattern as run_job gets it: the field's value with the date filled in.
  const namePattern = await driver.executeScript(`
    const d = new Date(), two = (v) => String(v).padStart(2, "0");
    return document.getElementById("name-pattern").value
      .split("{date}").join(d.getFullYear() + "-" + two(d.getMonth() + 1) + "-" + two(d.getDate()));`);

  async function throughWindow() {
    await driver.executeScript(
      `const rows = arguments[0];
       const b = (window.__bench = { clickAt: null, bannerAt: null, starts: [], ends: [] });
       document.addEventListener("click", () => (b.clickAt ??= performance.now()), { capture: true, once: true });
       const observer = new MutationObserver(() => {
         const now = performance.now();
         // When each row starts and settles, to see where the time between files goes.
         document.querySelectorAll(rows).forEach((row, i) => {
           const s = row.querySelector(".row-subtitle")?.textContent ?? "";
           if (b.starts[i] === undefined && s !== "Waiting") b.starts[i] = now;
           if (b.ends[i] === undefined && s.startsWith("Saved")) b.ends[i] = now;
         });
         const banner = document.querySelector(".banner.banner-ok .banner-text");
         if (banner && b.clickAt !== null && banner.textContent.startsWith("Converted")) {
           b.bannerAt = now;
           b.banner = banner.textContent;
           observer.disconnect();
         }
       });
       observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });`,
      ROWS,
    );
    await button(`Convert ${COUNT} files`).click();
    const b = await until("the success banner", () => driver.executeScript("return window.__bench.bannerAt !== null && window.__bench"));
    if (b.banner !== `Converted ${COUNT} files to mp3.`) throw new Error(`unexpected banner: ${b.banner}`);
    const wall = b.bannerAt - b.clickAt;
    // Time the window spends between one file's end and the next one's start, and around the run.
    let gaps = b.starts[0] - b.clickAt + (b.bannerAt - b.ends[COUNT - 1]);
    for (let i = 1; i < COUNT; i++) gaps += b.starts[i] - b.ends[i - 1];
    await button("Reset files").click();
    await button("Dismiss").click();
    return { wall, gaps };
  }

  async function direct(round) {
    return driver.executeAsyncScript(
      `const [paths, outputDir, namePattern, action, round] = arguments;
       const done = arguments[arguments.length - 1];
       (async () => {
         const durations = [];
         const start = performance.now();
         for (let i = 0; i < paths.length; i++) {
           const t = performance.now();
           await window.__shell__.invoke("run_job", { id: "bench-" + round + "-" + i, input: paths[i], outputDir, namePattern, action });
           durations.push(performance.now() - t);
         }
         return { durations, wall: performance.now() - start };
       })().then(done, (e) => done({ error: String(e) }));`,
      paths,
      directOut,
      namePattern,
      ACTION,
      round,
    );
  }

  const results = [];
  for (let round = 0; round < rounds; round++) {
    let ui, d;
    clearOutputs();
    if (round % 2 === 0) {
      ui = await throughWindow();
      d = await direct(round);
    } else {
      d = await direct(round);
      ui = await throughWindow();
    }
    if (d.error) throw new Error(`direct run_job failed: ${d.error}`);
    const sum = d.durations.reduce((a, b) => a + b, 0);
    const r = {
      ui: ui.wall,
      sum,
      perFile: (ui.wall - sum) / COUNT,
      perFileWall: (ui.wall - d.wall) / COUNT,
      gaps: ui.gaps / COUNT,
      job: median(d.durations),
    };
    results.push(r);
    console.log(
      `round ${round + 1}: window ${r.ui.toFixed(0)} ms, direct run_job sum ${r.sum.toFixed(0)} ms ` +
        `(median call ${r.job.toFixed(1)} ms) -> overhead ${r.perFile.toFixed(1)} ms/file ` +
        `(vs direct wall ${r.perFileWall.toFixed(1)}; window time between files ${r.gaps.toFixed(1)} ms/file)`,
    );
    await sleep(300);
  }
  const m = (k) => median(results.map((r) => r[k])).toFixed(1);
  console.log(`per-file overhead, ${rounds} rounds (ms): ${results.map((r) => r.perFile.toFixed(1)).join(" ")}`);
  console.log(
    `median: ${m("perFile")} ms/file (goal < 30); window run ${m("ui")} ms, direct sum ${m("sum")} ms, ` +
      `run_job median ${m("job")} ms, window gaps ${m("gaps")} ms/file`,
  );
} finally {
  await driver?.quit().catch(() => {});
  server.kill();
  await sleep(300);
  xvfb.kill();
  rmSync(dir, { recursive: true, force: true });
}
