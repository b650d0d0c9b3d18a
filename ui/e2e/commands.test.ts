import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILD_DIR, startApp, type Session } from "./harness";

let app: Session;
let dir: string;
beforeAll(async () => {
  app = await startApp();
  dir = mkdtempSync(join(tmpdir(), "commands-"));
});
afterAll(async () => {
  await app?.close();
  rmSync(dir, { recursive: true, force: true });
});

describe("check_tools", () => {
  it("finds both sidecars next to the app", async () => {
    // The key order is only visible inside the page: WebDriver's transport reorders.
    const keys = await app.driver.executeAsyncScript<string[]>(
      `const done = arguments[0];
       window.__shell__.invoke("check_tools", new Uint8Array([1])).then((v) => done(Object.keys(v)));`,
    );
    expect(keys).toEqual(["deep_filter", "ffmpeg"]);
    const status = await app.invoke<Record<string, unknown>>("check_tools");
    expect(status).toEqual({ deep_filter: true, ffmpeg: join(BUILD_DIR, "quellotone-ffmpeg") });
  });
});

describe("is_audio_file", () => {
  it.each([
    ["Take 1.WAV", true],
    ["notes.wav.txt", false],
    [".wav", false],
  ])("answers %j with %j", async (path, audio) => {
    expect(await app.invoke("is_audio_file", { path })).toBe(audio);
  });

  it("refuses a number path", async () => {
    expect(await app.failure("is_audio_file", { path: 3 })).toBe(
      "invalid args `path` for command `is_audio_file`: invalid type: integer `3`, expected a string",
    );
  });
});

describe("stop_job", () => {
  it("answers null, also for an id no job uses", async () => {
    expect(await app.invoke("stop_job", { id: "no-such-job" })).toBeNull();
    expect(await app.failure("stop_job", {})).toBe(
      "invalid args `id` for command `stop_job`: command stop_job missing required key id",
    );
  });

  it("stops a running job, which answers \"Stopped\" and leaves nothing behind", async () => {
    const input = join(dir, "long.wav");
    execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=600:r=48000", "-y", input]);
    const outDir = join(dir, "stopped");
    const answer = await app.driver.executeAsyncScript<unknown>(
      `const [input, outputDir, done] = arguments;
       const shell = window.__shell__;
       shell.listen("job-progress", (e) => {
         if (e.payload.id === "stop-me") shell.invoke("stop_job", { id: "stop-me" });
       }).then(() => shell.invoke("run_job", {
         id: "stop-me", input, outputDir, namePattern: null,
         action: { kind: "enhance", target_lufs: -16 },
       })).then((v) => done({ ok: v }), (e) => done({ err: e }));`,
      input,
      outDir,
    );
    expect(answer).toEqual({ err: "Stopped" });
    expect(existsSync(join(outDir, "long-enhanced.wav"))).toBe(false);
  });
});

describe("run_job", () => {
  it("converts a file and reports its progress to the page", async () => {
    const input = join(dir, "tone.wav");
    execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-y", input]);
    const got = await app.driver.executeAsyncScript<{ answer: unknown; events: { step: string; percent: number | null }[] }>(
      `const [input, outputDir, done] = arguments;
       const events = [];
       window.__shell__.listen("job-progress", (e) => { if (e.payload.id === "job-1") events.push(e.payload); })
         .then(() => window.__shell__.invoke("run_job", {
           id: "job-1", input, outputDir, action: { kind: "convert", format: "mp3", bitrate: "128k" },
         }))
         .then((answer) => setTimeout(() => done({ answer, events }), 200), (e) => done({ answer: { err: e }, events }));`,
      input,
      join(dir, "out"),
    );
    expect(got.answer).toEqual([join(dir, "out", "tone.mp3")]);
    expect(got.events[0]).toEqual({ id: "job-1", step: "Converting", percent: 0 });
    expect(got.events.at(-1)?.percent).toBe(100);
    const percents = got.events.map((e) => e.percent as number);
    expect([...percents].sort((a, b) => a - b)).toEqual(percents);
  });

  it("answers the reader's text for a bad action", async () => {
    writeFileSync(join(dir, "x.wav"), "");
    expect(
      await app.failure("run_job", { id: "j", input: join(dir, "x.wav"), outputDir: dir, action: { kind: "Denoise" } }),
    ).toBe(
      "invalid args `action` for command `run_job`: unknown variant `Denoise`, expected one of `denoise`, `convert`, `cut`, `split`, `enhance`",
    );
  });
});

describe("read_audio", () => {
  it("answers the file's bytes as an ArrayBuffer", async () => {
    const path = join(dir, "bytes.wav");
    writeFileSync(path, Buffer.from([0, 1, 2, 250, 255]));
    const got = await app.driver.executeAsyncScript<{ isBuffer: boolean; bytes: number[] }>(
      `const [path, done] = arguments;
       window.__shell__.invoke("read_audio", { path }).then(
         (b) => done({ isBuffer: b instanceof ArrayBuffer, bytes: [...new Uint8Array(b)] }),
         (e) => done({ error: String(e) }));`,
      path,
    );
    expect(got).toEqual({ isBuffer: true, bytes: [0, 1, 2, 250, 255] });
  });

  it("refuses what is not an audio file or cannot be read", async () => {
    expect(await app.failure("read_audio", { path: join(dir, "notes.txt") })).toBe("Not an audio file");
    expect(await app.failure("read_audio", { path: join(dir, "gone.wav") })).toBe(
      "Cannot read file: No such file or directory (os error 2)",
    );
  });
});

describe("analyze_audio", () => {
  it("answers the sound picture's record for a file", async () => {
    const path = join(dir, "tone-for-picture.wav");
    execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:duration=3", "-y", path]);
    const got = await app.driver.executeAsyncScript<{ keys: string[]; record: Record<string, unknown> }>(
      `const [path, done] = arguments;
       window.__shell__.invoke("analyze_audio", { path }).then((r) => done({ keys: Object.keys(r), record: r }));`,
      path,
    );
    expect(got.keys).toEqual(["duration", "steps", "bins", "step_seconds", "spectrogram", "peaks"]);
    const r = got.record as { duration: number; steps: number; bins: number; step_seconds: number; spectrogram: string; peaks: number[] };
    expect(r.duration).toBe(3);
    expect(r.bins).toBe(128);
    expect(r.step_seconds).toBe(0.008);
    expect(r.peaks).toHaveLength(r.steps);
    expect(atob(r.spectrogram).length).toBe(r.steps * 128);
  });

  it("answers the probe's message for a file that is not media", async () => {
    const path = join(dir, "not-media.wav");
    writeFileSync(path, "plain text");
    expect(await app.failure("analyze_audio", { path })).toBe("Could not read the file length");
  });
});
