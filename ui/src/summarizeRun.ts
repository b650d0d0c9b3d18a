import type { RunSummary } from "./records";
import type { Action } from "./tools";

/** A file the run saved: its name and what it wrote. */
export interface SavedFile {
  name: string;
  outputs: string[];
}

/** The sentence that tells what a run did to {subject}, without its full stop. */
export function doneText(action: Action, subject: string, oneSaved: boolean, parts: number): string {
  switch (action.kind) {
    case "denoise":
      return `Removed the noise from ${subject}`;
    case "enhance":
      return `Enhanced ${subject}`;
    case "cut":
      return oneSaved ? `Cut ${subject} and saved the clip` : `Cut ${subject} and saved the clips`;
    case "split":
      return `Split ${subject} into ${parts} ${parts === 1 ? "part" : "parts"}`;
    case "convert":
      return `Converted ${subject} to ${action.format}`;
  }
}

export function actionVerb(action: Action): string {
  switch (action.kind) {
    case "denoise":
      return "remove the noise from";
    case "enhance":
      return "enhance";
    case "cut":
      return "cut";
    case "split":
      return "split";
    case "convert":
      return "convert";
  }
}

/** The title of a run's group in the activity sheet. */
export function actionTitle(action: Action): string {
  switch (action.kind) {
    case "denoise":
      return "Removed noise";
    case "enhance":
      return "Enhanced";
    case "cut":
      return "Cut";
    case "split":
      return "Split";
    case "convert":
      return `Converted to ${action.format}`;
  }
}

/** The result banner of a finished run, or null when there is nothing to tell. */
export function summarizeRun(
  action: Action,
  total: number,
  saved: SavedFile[],
  failed: string[],
  stopped: boolean,
): RunSummary | null {
  if (saved.length === 0 && failed.length === 0) {
    return stopped ? { ok: false, text: "Stopped before anything was saved." } : null;
  }
  if (saved.length === 0) {
    const text =
      total === 1
        ? `Couldn’t ${actionVerb(action)} “${failed[0]}”. See the error in the list.`
        : `Couldn’t ${actionVerb(action)} any of the ${total} files. See the list for why.`;
    return { ok: false, text };
  }
  const oneSaved = saved.length === 1 && total === 1;
  const subject = oneSaved
    ? `“${saved[0].name}”`
    : saved.length === total
      ? `${total} files`
      : `${saved.length} of ${total} files`;
  const parts = saved.reduce((sum, file) => sum + file.outputs.length, 0);
  let text = `${doneText(action, subject, saved.length === 1, parts)}.`;
  if (stopped) text = `Stopped. ${text}`;
  if (failed.length > 0) text += ` ${failed.length} failed, see the list.`;
  const summary: RunSummary = { ok: failed.length === 0 && !stopped, text };
  const reveal = saved[0].outputs[0];
  if (reveal !== undefined) summary.reveal = reveal;
  return summary;
}
