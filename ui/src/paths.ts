// Paths as the dialog, a drop or the back end give them: either separator.

function lastSeparator(path: string): number {
  return Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
}

/** The last component: the text after the last "/" or "\". */
export function baseName(path: string): string {
  return path.slice(lastSeparator(path) + 1);
}

/**
 * The folder a result goes to when it is saved next to its input: the text
 * before the last separator, the root itself when that separator is the first
 * character, and the whole path when there is none.
 */
export function parentFolder(path: string): string {
  const at = lastSeparator(path);
  if (at < 0) return path;
  return at === 0 ? path.slice(0, 1) : path.slice(0, at);
}
