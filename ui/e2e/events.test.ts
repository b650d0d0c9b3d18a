import { spawnSync } from "node:child_process";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILD_DIR, startApp, type Session } from "./harness";

const EMITTING_APP = resolve(BUILD_DIR, "emitting-app");

describe("events", () => {
  let app: Session;
  beforeAll(async () => {
    app = await startApp(EMITTING_APP);
  });
  afterAll(async () => {
    await app?.close();
  });

  it("reach the page in the order sent, from several threads at once", async () => {
    const got = await app.driver.executeAsyncScript<{ sent: number; seqs: number[]; threads: number[] }>(
      `const done = arguments[0];
       const seqs = [], threads = new Set();
       window.__shell__.listen("test-event", (e) => { seqs.push(e.payload.seq); threads.add(e.payload.thread); })
         .then(() => window.__shell__.invoke("test_emit", { threads: 4, each: 250 }))
         .then((sent) => {
           const wait = () => seqs.length >= sent ? done({ sent, seqs, threads: [...threads] }) : setTimeout(wait, 20);
           wait();
         });`,
    );
    expect(got.sent).toBe(1000);
    expect(got.seqs).toEqual([...Array(1000).keys()]);
    expect(got.threads.sort()).toEqual([0, 1, 2, 3]);
  });

  it("stop after unlisten", async () => {
    const count = await app.driver.executeAsyncScript<number>(
      `const done = arguments[0];
       let n = 0;
       window.__shell__.listen("test-event", () => n++)
         .then((unlisten) => unlisten())
         .then(() => window.__shell__.invoke("test_emit", { threads: 1, each: 5 }))
         .then(() => setTimeout(() => done(n), 300));`,
    );
    expect(count).toBe(0);
  });
});

describe("start-up", () => {
  it("ends at once with the setup hook's error when a plug-in cannot be registered", () => {
    const run = spawnSync(EMITTING_APP, [], {
      env: { ...process.env, QA_TEST_FAIL_SETUP: "1" },
      encoding: "utf8",
      timeout: 30_000,
    });
    expect(run.status === 0).toBe(false);
    expect(run.stderr).toContain(
      "Failed to setup app: error encountered during setup hook: plugin refusing failed to initialize: refused on purpose",
    );
    expect(run.stderr).toMatch(/thread 'main' faulted at .+gtk_app\.cpp:\d+/);
  });
});
