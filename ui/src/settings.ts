// The user's settings in the web view's local storage, one JSON value per key
// "quellotone.<name>". Storage trouble is never shown: a value that cannot be
// read gives its default, one that cannot be written is lost at the next start.

const PREFIX = "quellotone.";

export function loadSetting<T>(name: string, fallback: T, isValid: (value: unknown) => value is T): T {
  try {
    const text = localStorage.getItem(PREFIX + name);
    if (text === null) return fallback;
    const value: unknown = JSON.parse(text);
    return isValid(value) ? value : fallback;
  } catch {
    return fallback;
  }
}

export function saveSetting(name: string, value: unknown): void {
  try {
    localStorage.setItem(PREFIX + name, JSON.stringify(value));
  } catch {
    // storage full or switched off
  }
}

/** Where results go: next to each input file, or into one chosen folder. */
export type SaveTo = { kind: "source" } | { kind: "folder"; path: string };

export function isSaveTo(value: unknown): value is SaveTo {
  if (typeof value !== "object" || value === null) return false;
  const { kind, path } = value as { kind?: unknown; path?: unknown };
  return kind === "source" || (kind === "folder" && typeof path === "string" && path !== "");
}

export function isTextList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === "string");
}

export function isText(value: unknown): value is string {
  return typeof value === "string";
}
