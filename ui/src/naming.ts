import type { SaveTo } from "./settings";
import type { Action, ActionKind } from "./tools";

/** The name pattern used when the user's pattern is blank; the back end's default too. */
export const DEFAULT_PATTERN = "{name}-{tool}";

/** Tool words as the preview shows them: a split shows its first part. */
export const TOOL_WORDS: Record<ActionKind, string> = {
  denoise: "clean",
  enhance: "enhanced",
  cut: "cut",
  split: "part1",
  convert: "",
};

export interface NameToken {
  token: string;
  label: string;
  meaning: string;
}

export const NAME_TOKENS: readonly NameToken[] = [
  { token: "{name}", label: "Name", meaning: "The original file name" },
  { token: "{tool}", label: "Tool", meaning: "clean, enhanced, cut or part1" },
  { token: "{n}", label: "Number", meaning: "1, 2, 3… for split parts or a taken name" },
  { token: "{date}", label: "Date", meaning: "Today, like 2026-09-29" },
];

const SEPARATORS = ["-", "_", " ", "."];
const UNSAFE = /[/\\:\u0000-\u001f\u007f-\u009f]/g;
const RECENT_LIMIT = 5;

// Plain text replacement: a stem holding "$&" must stay as it is.
const replaceAll = (text: string, search: string, by: string) => text.split(search).join(by);
const hasText = (text: string) => /\S/.test(text);

/** The pattern with every "{date}" replaced by today's local date, as 2026-09-29. */
export function fillDate(pattern: string): string {
  const today = new Date();
  const two = (value: number) => String(value).padStart(2, "0");
  const date = `${today.getFullYear()}-${two(today.getMonth() + 1)}-${two(today.getDate())}`;
  return replaceAll(pattern, "{date}", date);
}

/** A file name without and with its extension: a leading dot starts no extension. */
function splitName(fileName: string): { stem: string; extension: string | null } {
  const dot = fileName.lastIndexOf(".");
  if (dot <= 0) return { stem: fileName, extension: null };
  return { stem: fileName.slice(0, dot), extension: fileName.slice(dot + 1) };
}

/**
 * The name of the first file a run of the tool would write for the given
 * input name: the back end's naming rule with "{date}" filled in, never
 * looking at existing files.
 */
export function previewName(pattern: string, fileName: string, kind: ActionKind, extension: string): string {
  const { stem } = splitName(fileName);
  let p = fillDate(hasText(pattern) ? pattern : DEFAULT_PATTERN);
  let n = p.includes("{n}") ? "1" : "";
  if (kind === "split") {
    if (!p.includes("{n}") && !p.includes("{tool}")) p += "-{n}";
    n = "1";
  }
  const tool = TOOL_WORDS[kind];
  if (tool === "") {
    for (const separator of SEPARATORS) {
      p = replaceAll(p, separator + "{tool}", "");
      p = replaceAll(p, "{tool}" + separator, "");
    }
  }
  p = replaceAll(p, "{name}", stem);
  p = replaceAll(p, "{tool}", tool);
  p = replaceAll(p, "{n}", n);
  p = p.replace(UNSAFE, "-");
  return `${hasText(p) ? p : stem}.${extension}`;
}

/** The preview of the output bar for its sample file, or for "recording.wav" without one. */
export function outputPreview(pattern: string, sampleName: string | undefined, action: Action): string {
  const fileName = sampleName ?? "recording.wav";
  const extension =
    action.kind === "convert" ? action.format : (splitName(fileName).extension?.toLowerCase() ?? "wav");
  return previewName(pattern, fileName, action.kind, extension);
}

/** The recent folders after a dialog choice: that folder first, no repeats, at most five. */
export function addRecentDir(recentDirs: readonly string[], path: string): string[] {
  return [path, ...recentDirs.filter((dir) => dir !== path)].slice(0, RECENT_LIMIT);
}

/** The folders the save-to list offers: the recent ones, after the current folder when it is not among them. */
export function folderChoices(saveTo: SaveTo, recentDirs: readonly string[]): string[] {
  return saveTo.kind === "folder" && !recentDirs.includes(saveTo.path) ? [saveTo.path, ...recentDirs] : [...recentDirs];
}
