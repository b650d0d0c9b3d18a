// The texts of the header bar that depend on the list.

/** The run button's label: "{label} {count} file(s)", or "Pick a file" with nothing to run. */
export function runLabel(toolLabel: string, count: number): string {
  if (count === 0) return "Pick a file";
  return `${toolLabel} ${count} ${count === 1 ? "file" : "files"}`;
}

/** The status line under the header's title. */
export function headerStatus(hint: string, fileCount: number, doneCount: number, busy: boolean): string {
  if (busy) return `Working on file ${Math.min(doneCount + 1, fileCount)} of ${fileCount}`;
  if (fileCount === 0) return hint;
  return `${fileCount} ${fileCount === 1 ? "file" : "files"} · ${hint}`;
}
