import type { IconName } from "./icons";

/** What a job does and with which options, as `run_job` reads it. */
export type Action =
  | { kind: "denoise"; strength: number }
  | { kind: "convert"; format: string; bitrate?: string | null }
  | { kind: "cut"; start: number; end?: number | null }
  | { kind: "split"; points: number[] }
  | { kind: "enhance"; target_lufs: number };

export type ActionKind = Action["kind"];

export interface ToolInfo {
  kind: ActionKind;
  label: string;
  hint: string;
  icon: IconName;
}

/** The tools in sidebar order. */
export const TOOLS: readonly ToolInfo[] = [
  { kind: "denoise", label: "Remove noise", hint: "Cleans up fans, hum, traffic and room noise.", icon: "noise" },
  { kind: "enhance", label: "Enhance", hint: "Evens out volume and drops low rumble.", icon: "enhance" },
  { kind: "cut", label: "Cut", hint: "Keeps only the part between two points.", icon: "cut" },
  { kind: "split", label: "Split", hint: "Breaks one file into pieces at the points you mark.", icon: "split" },
  { kind: "convert", label: "Convert", hint: "Changes the file format.", icon: "convert" },
];

/** Tools that work on the selected file alone, set in the editor. */
export const EDITOR_KINDS: readonly ActionKind[] = ["cut", "split"];

export function defaultAction(kind: ActionKind): Action {
  switch (kind) {
    case "denoise":
      return { kind, strength: 100 };
    case "enhance":
      return { kind, target_lufs: -16 };
    case "cut":
      return { kind, start: 0 };
    case "split":
      return { kind, points: [] };
    case "convert":
      return { kind, format: "mp3", bitrate: "192k" };
  }
}

/** Choosing a tool: another tool starts from its defaults, the current one keeps its settings. */
export function chooseTool(current: Action, kind: ActionKind): Action {
  return current.kind === kind ? current : defaultAction(kind);
}

export const FORMAT_GROUPS: readonly { label: string; formats: readonly string[] }[] = [
  { label: "Common", formats: ["mp3", "wav", "m4a", "flac", "ogg", "opus"] },
  { label: "Studio and lossless", formats: ["aiff", "caf", "w64", "wv"] },
  { label: "Other", formats: ["aac", "oga", "wma", "ac3", "mp2", "mka"] },
];

/** Formats encoded at a chosen bit rate. */
export const LOSSY_FORMATS: readonly string[] = ["mp3", "m4a", "aac", "ogg", "oga", "opus", "wma", "ac3", "mp2"];

export const BITRATES: readonly string[] = ["128k", "192k", "256k", "320k"];

export const LOUDNESS_TARGETS: readonly { lufs: number; label: string }[] = [
  { lufs: -14, label: "-14 LUFS, music streaming" },
  { lufs: -16, label: "-16 LUFS, podcast" },
  { lufs: -19, label: "-19 LUFS, audiobook" },
  { lufs: -23, label: "-23 LUFS, broadcast" },
];
