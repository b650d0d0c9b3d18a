// Measures how long the real window takes to list 1,000 dropped audio files:
// from the X drop to the frame that shows all 1,000 rows (goal: under 1 s).
// Usage: node bench/drop-1000.mjs [runs]     (default 7; starts its own Xvfb)
//   env QA_BUILD_DIR: the build folder with quellotone-audio and x-desktop
//
// The drop goes through the real XDND path (build/x-desktop, line-buffered so
// that its last "status" line, printed right before it sends XdndDrop, marks
// the drop). The page notes when the drag-drop event reaches it, when the
// 1,000th row enters the DOM and when the next frame is out; all on the wall
// clock (Date.now) of the same machine.
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { xDesktop, sleep, median, startXvfb, until, startDriverServer, openWindow } from "./bench-support.mjs";

const runs = Number(process.argv[2] ?? 7);
const COUNT = 1000;
const ROWS = ':is([role="list"], [role="listbox"]) > .row-item';

/** Drags and drops the paths; resolves to the wall time right before XdndDrop was sent. */
function drop(display, paths) {
  return new Promise((ok, bad) => {
    const child = spawn("stdbuf", ["-oL", xDesktop, "drag", "Quellotone Audio", "640", "300", "drop", ...paths], {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, DISPLAY: display },
    });
    let statuses = 0;
    let droppedAt = null;
    let out = "";
    let err = "";
    child.stdout.on("data", (d) => {
      out += d;
      const lines = out.split("\n");
      out = lines.pop();
      for (const line of lines) {
        // x-desktop sends XdndDrop right after the third position's status.
        if (line.startsWith("status") && ++statuses === 3) droppedAt = Date.now();
        if (line.startsWith("finished") && line !== "finished accept") err += `drop: ${line}\n`;
      }
    });
    child.stderr.on("data", (d) => (err += d));
    child.once("exit", (code) => {
      if (code !== 0 || droppedAt === null || err) bad(new Error(`x-desktop failed (${code}): ${err}`));
      else ok(droppedAt);
    });
  });
}

const dir = mkdtempSync(join(tmpdir(), "qa-bench-drop-"));
const { xvfb, display } = await startXvfb();
const { server, url } = await startDriverServer(display, join(dir, "data"));
let driver;
try {
  // One real tone, then 1,000 copies: the list only looks at the names.
  const source = join(dir, "tone.wav");
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:d=0.2:r=48000", "-y", source]);
  const folder = join(dir, "Field recordings 2024 - Session with a long folder name");
  execFileSync("mkdir", ["-p", folder]);
  const paths = [];
  for (let i = 0; i < COUNT; i++) {
    const path = join(folder, `take ${String(i + 1).padStart(4, "0")} - room tone.wav`);
    copyFileSync(source, path);
    paths.push(path);
  }

  driver = await openWindow(url, display, 60_000);

  // A listener of its own next to the page's: when the drop event reaches the page.
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__bench = {};
    window.__shell__.listen("drag-drop", () => { window.__bench.eventAt ??= Date.now(); }).then(() => done(), done);`);

  const results = [];
  for (let run = 0; run < runs; run++) {
    await driver.executeScript(
      `const [rows, count] = arguments;
       const b = (window.__bench = { eventAt: null, rowsAt: null, frameAt: null });
       const observer = new MutationObserver(() => {
         if (b.rowsAt !== null || document.querySelectorAll(rows).length < count) return;
         b.rowsAt = Date.now();
         observer.disconnect();
         // The frame with the rows is out once the task after its animation frame runs.
         requestAnimationFrame(() => setTimeout(() => (b.frameAt = Date.now()), 0));
       });
       observer.observe(document.body, { subtree: true, childList: true });`,
      ROWS,
      COUNT,
    );
    const droppedAt = await drop(display, paths);
    const b = await until("1,000 rows", () => driver.executeScript("return window.__bench.frameAt && window.__bench"));
    const r = { event: b.eventAt - droppedAt, rows: b.rowsAt - droppedAt, frame: b.frameAt - droppedAt };
    results.push(r);
    console.log(`run ${run + 1}: drop event in page ${r.event} ms, 1,000 rows in DOM ${r.rows} ms, shown ${r.frame} ms`);

    await driver.findElement(By.xpath('//button[normalize-space()="Clear list" or @aria-label="Clear list"]')).click();
    await until("the list empties", () => driver.executeScript(`return document.querySelectorAll(arguments[0]).length === 0`, ROWS));
    await sleep(300);
  }
  const m = (k) => median(results.map((r) => r[k]));
  console.log(`drop of ${COUNT} files, ${runs} runs (ms to shown): ${results.map((r) => r.frame).join(" ")}`);
  console.log(`median: event ${m("event")} ms, rows in DOM ${m("rows")} ms, shown ${m("frame")} ms (goal < 1000 ms)`);
} finally {
  await driver?.quit().catch(() => {});
  server.kill();
  await sleep(300);
  xvfb.kill();
  rmSync(dir, { recursive: true, force: true });
}
