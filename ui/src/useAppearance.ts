import { useEffect, useState } from "react";
import { applyAppearance, darkPreference, DEFAULT_APPEARANCE, isAppearance, type Appearance } from "./appearance";
import { loadSetting, saveSetting } from "./settings";

/**
 * The window's appearance, restored from storage. Every value is applied and
 * written back as soon as it is shown, so a missing or invalid stored record is
 * replaced by the default at start; while the scheme is Auto the page follows
 * the system's colour preference.
 */
export function useAppearance(): [Appearance, (appearance: Appearance) => void] {
  const [appearance, setAppearance] = useState(() => loadSetting("appearance", DEFAULT_APPEARANCE, isAppearance));

  useEffect(() => {
    applyAppearance(appearance);
    saveSetting("appearance", appearance);
    if (appearance.scheme !== "system") return;
    const follow = () => applyAppearance(appearance);
    darkPreference.addEventListener("change", follow);
    return () => darkPreference.removeEventListener("change", follow);
  }, [appearance]);

  return [appearance, setAppearance];
}
