import { openDialog } from "./shell";

/** The extensions that the back end takes for audio, in its order. */
export const AUDIO_EXTENSIONS = [
  "wav", "mp3", "m4a", "aac", "flac", "ogg", "oga", "opus", "wma", "aiff", "aif", "aifc", "caf", "au",
  "snd", "w64", "amr", "awb", "3ga", "mp2", "mp1", "mka", "weba", "spx", "ac3", "eac3", "dts", "m4b",
  "m4r", "wv", "ape", "tta", "tak", "mpc", "dsf", "mlp", "thd", "voc", "gsm", "oma", "at3", "ra",
];

/** Shows the open-files dialog and hands what was chosen to addFiles; a cancel does nothing. */
export async function openFiles(addFiles: (paths: string[]) => void): Promise<void> {
  const answer = await openDialog({ multiple: true, filters: [{ name: "Audio", extensions: AUDIO_EXTENSIONS }] });
  if (answer === null) return;
  addFiles(typeof answer === "string" ? [answer] : answer);
}
