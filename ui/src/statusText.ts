import { baseName } from "./paths";
import type { FileEntry, FileStatus } from "./records";

export const STATUS_WORDS: Record<FileStatus, string> = {
  waiting: "Waiting",
  running: "Working",
  done: "Done",
  error: "Failed",
};

/** The status line of a file's row. */
export function statusText(entry: FileEntry): string {
  if (entry.status === "running" && entry.step !== undefined) {
    return entry.percent === undefined ? `${entry.step}…` : `${entry.step}… ${entry.percent}%`;
  }
  if (entry.status === "error" && entry.error !== undefined) return `Failed: ${entry.error}`;
  if (entry.status === "done" && entry.outputs) {
    if (entry.outputs.length > 1) return `Saved ${entry.outputs.length} files`;
    if (entry.outputs.length === 1) return `Saved as ${baseName(entry.outputs[0])}`;
  }
  return STATUS_WORDS[entry.status];
}
