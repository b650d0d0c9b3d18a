import { useCallback, useState, type CSSProperties } from "react";
import { ACCENTS, SCHEMES, STYLES } from "./appearance";
import { Icon } from "./icons";
import { Popover } from "./Popover";
import { useAppearance } from "./useAppearance";

/** The sidebar row "Appearance" with its popover; it holds the window's appearance itself. */
export function AppearanceMenu() {
  const [appearance, setAppearance] = useAppearance();
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);

  return (
    <div className="popover-anchor">
      <button
        type="button"
        className="row"
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen((wasOpen) => !wasOpen)}
      >
        <Icon name="palette" />
        <span className="row-title">Appearance</span>
      </button>
      <Popover open={open} onClose={close} label="Appearance">
        <div className="section-label">Style</div>
        <div className="segmented" role="radiogroup" aria-label="Style">
          {STYLES.map((style) => (
            <label key={style.id}>
              <input
                type="radio"
                name="style"
                value={style.id}
                checked={appearance.style === style.id}
                onChange={() => setAppearance({ ...appearance, style: style.id })}
              />
              {style.label}
            </label>
          ))}
        </div>
        <div className="section-label">Colours</div>
        <div className="segmented" role="radiogroup" aria-label="Colours">
          {SCHEMES.map((scheme) => (
            <label key={scheme.id}>
              <input
                type="radio"
                name="scheme"
                value={scheme.id}
                checked={appearance.scheme === scheme.id}
                onChange={() => setAppearance({ ...appearance, scheme: scheme.id })}
              />
              {scheme.label}
            </label>
          ))}
        </div>
        <div className="section-label">Accent</div>
        <div className="swatches" role="radiogroup" aria-label="Accent">
          {ACCENTS.map((accent) => (
            <label key={accent.id} title={accent.label} style={{ "--swatch": accent.color } as CSSProperties}>
              <input
                type="radio"
                name="accent"
                value={accent.id}
                aria-label={accent.label}
                checked={appearance.accent === accent.id}
                onChange={() => setAppearance({ ...appearance, accent: accent.id })}
              />
            </label>
          ))}
        </div>
      </Popover>
    </div>
  );
}
