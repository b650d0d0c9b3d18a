import type { Action } from "./tools";

/** Where a listed file stands. */
export type FileStatus = "waiting" | "running" | "done" | "error";

/** One listed input file; its id is also the job id of its runs. */
export interface FileEntry {
  id: string;
  path: string;
  name: string;
  status: FileStatus;
  step?: string;
  percent?: number;
  outputs?: string[];
  error?: string;
}

/** One file that a run finished, kept for the activity sheet. */
export interface LogEntry {
  id: string;
  runId: string;
  at: number;
  action: Action;
  input: string;
  status: "done" | "error";
  outputs: string[];
  error?: string;
}

/** What the result banner shows after a run. */
export interface RunSummary {
  ok: boolean;
  text: string;
  reveal?: string;
}

/** The sound picture of a file, as analyze_audio answers it. */
export interface Analysis {
  duration: number;
  steps: number;
  bins: number;
  step_seconds: number;
  spectrogram: string;
  peaks: number[];
}

export type AnalysisEntry =
  | { status: "loading" }
  | { status: "ok"; data: Analysis }
  | { status: "error"; message: string };

/** The payload of the "job-progress" event. */
export interface JobProgress {
  id: string;
  step: string;
  percent: number | null;
}
