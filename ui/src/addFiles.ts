import { baseName } from "./paths";
import type { FileEntry } from "./records";
import { invoke } from "./shell";
import { randomUuid } from "./uuid";

/**
 * The audio files among the paths, in their order. All tests run at once;
 * when one of them fails the whole batch is refused.
 */
export async function audioPaths(paths: string[]): Promise<string[]> {
  const audio = await Promise.all(paths.map((path) => invoke<boolean>("is_audio_file", { path })));
  return paths.filter((_, i) => audio[i] === true);
}

/** The list with the paths that it does not hold yet appended as waiting entries. */
export function appendPaths(files: FileEntry[], paths: string[]): FileEntry[] {
  const listed = new Set(files.map((f) => f.path));
  const added: FileEntry[] = paths
    .filter((path) => !listed.has(path))
    .map((path) => ({ id: randomUuid(), path, name: baseName(path), status: "waiting" }));
  return added.length === 0 ? files : [...files, ...added];
}
