import { fillDate } from "./naming";
import { parentFolder } from "./paths";
import type { FileEntry, LogEntry, RunSummary } from "./records";
import type { SaveTo } from "./settings";
import { summarizeRun, type SavedFile } from "./summarizeRun";
import type { Action } from "./tools";

/** What run_job is called with for one file. */
export interface JobArgs {
  [key: string]: unknown;
  id: string;
  input: string;
  outputDir: string;
  namePattern: string;
  action: Action;
}

/** A run as it was set up when it started, and the ways it reaches the window. */
export interface Run {
  files: FileEntry[];
  action: Action;
  saveTo: SaveTo;
  namePattern: string;
  /** Applies a change to the entry with this id in the current list. */
  update(id: string, change: (entry: FileEntry) => FileEntry): void;
  runJob(args: JobArgs): Promise<string[]>;
  stopRequested(): boolean;
  setCurrentJob(id: string | null): void;
  log(entry: LogEntry): void;
}

/** The files a run covers: the selected one in editor mode, else every file not done. */
export function pickRunFiles(files: FileEntry[], editorMode: boolean, selectedId: string | null): FileEntry[] {
  if (editorMode) return files.filter((f) => f.id === selectedId);
  return files.filter((f) => f.status !== "done");
}

function errorText(e: unknown): string {
  return typeof e === "string" ? e : String(e);
}

function settled(entry: FileEntry): FileEntry {
  const { step: _step, percent: _percent, ...rest } = entry;
  return rest;
}

/** Runs the tool over the run's files one at a time and tells how it went. */
export async function runFiles(run: Run): Promise<RunSummary | null> {
  const runId = String(Date.now());
  const saved: SavedFile[] = [];
  const failed: string[] = [];
  for (const file of run.files) {
    if (run.stopRequested()) break;
    run.setCurrentJob(file.id);
    run.update(file.id, (entry) => {
      const { percent: _percent, error: _error, ...rest } = entry;
      return { ...rest, status: "running", step: "Starting" };
    });
    const base = { id: `${runId}-${file.id}`, runId, action: run.action, input: file.name };
    try {
      const outputs = await run.runJob({
        id: file.id,
        input: file.path,
        outputDir: run.saveTo.kind === "folder" ? run.saveTo.path : parentFolder(file.path),
        namePattern: fillDate(run.namePattern),
        action: run.action,
      });
      run.update(file.id, (entry) => ({ ...settled(entry), status: "done", outputs }));
      saved.push({ name: file.name, outputs });
      run.log({ ...base, at: Date.now(), status: "done", outputs });
    } catch (e) {
      const text = errorText(e);
      if (text === "Stopped") {
        run.update(file.id, (entry) => ({ ...settled(entry), status: "waiting" }));
        continue;
      }
      failed.push(file.name);
      run.log({ ...base, at: Date.now(), status: "error", outputs: [], error: text });
      run.update(file.id, (entry) => ({ ...settled(entry), status: "error", error: text }));
    }
  }
  run.setCurrentJob(null);
  return summarizeRun(run.action, run.files.length, saved, failed, run.stopRequested());
}
