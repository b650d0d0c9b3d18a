// The window's look: style, colour scheme and accent, applied as attributes of
// the root element (the style sheet reads them) and as the native window theme.
// The inline script in index.html applies the stored look before the first
// paint by the same rules; keep the two in step.
import { inShell, setWindowTheme } from "./shell";

export const STYLES = [
  { id: "mac", label: "macOS" },
  { id: "gnome", label: "GNOME" },
] as const;

export const SCHEMES = [
  { id: "system", label: "Auto" },
  { id: "light", label: "Light" },
  { id: "dim", label: "Dim" },
  { id: "dark", label: "Dark" },
] as const;

// `color` is the menu's swatch; the window's own accent colours come from the style sheet.
export const ACCENTS = [
  { id: "blue", label: "Blue", color: "#0a64d6" },
  { id: "purple", label: "Purple", color: "#7d3cc8" },
  { id: "pink", label: "Pink", color: "#c2366e" },
  { id: "red", label: "Red", color: "#d12f2f" },
  { id: "orange", label: "Orange", color: "#b85a00" },
  { id: "green", label: "Green", color: "#1f8a3b" },
  { id: "graphite", label: "Graphite", color: "#6e6e73" },
] as const;

export type StyleId = (typeof STYLES)[number]["id"];
export type SchemeId = (typeof SCHEMES)[number]["id"];
export type AccentId = (typeof ACCENTS)[number]["id"];

export interface Appearance {
  style: StyleId;
  scheme: SchemeId;
  accent: AccentId;
}

export const DEFAULT_APPEARANCE: Appearance = {
  style: navigator.userAgent.includes("Mac") ? "mac" : "gnome",
  scheme: "system",
  accent: "blue",
};

/** The system's colour preference, watched through this one query everywhere. */
export const darkPreference = window.matchMedia("(prefers-color-scheme: dark)");

const isId = (rows: readonly { id: string }[], value: unknown) => rows.some((row) => row.id === value);

export function isAppearance(value: unknown): value is Appearance {
  if (typeof value !== "object" || value === null) return false;
  const { style, scheme, accent } = value as Record<string, unknown>;
  return isId(STYLES, style) && isId(SCHEMES, scheme) && isId(ACCENTS, accent);
}

/** The scheme with Auto replaced by the system's current preference; never "dim" for Auto. */
export function resolvedScheme(scheme: SchemeId): Exclude<SchemeId, "system"> {
  if (scheme !== "system") return scheme;
  return darkPreference.matches ? "dark" : "light";
}

export function applyAppearance(appearance: Appearance): void {
  const scheme = resolvedScheme(appearance.scheme);
  const root = document.documentElement;
  root.setAttribute("data-style", appearance.style);
  root.setAttribute("data-accent", appearance.accent);
  root.setAttribute("data-scheme", scheme);
  root.setAttribute("data-theme", scheme === "light" ? "light" : "dark");
  if (!inShell) return;
  // null lets the window follow the desktop, so Auto keeps tracking it natively.
  const value = appearance.scheme === "system" ? null : scheme === "light" ? "light" : "dark";
  setWindowTheme(value).catch((e: unknown) =>
    console.warn("setting the window theme failed:", e),
  );
}
