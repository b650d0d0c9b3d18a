import type { ReactNode } from "react";
import { BITRATES, FORMAT_GROUPS, LOSSY_FORMATS, LOUDNESS_TARGETS, type Action } from "./tools";

interface ToolSettingsProps {
  action: Action;
  onChange: (action: Action) => void;
  disabled: boolean;
  children?: ReactNode;
}

interface RowProps {
  id: string;
  title: string;
  subtitle?: string;
  children: ReactNode;
}

function SettingsRow({ id, title, subtitle, children }: RowProps) {
  return (
    <div className="row-item">
      <div className="row-text">
        <label className="row-title" htmlFor={id}>
          {title}
        </label>
        {subtitle && <span className="row-subtitle">{subtitle}</span>}
      </div>
      <div className="control">{children}</div>
    </div>
  );
}

/**
 * The options of the batch tools. Each control hands up a copy of the action
 * with only its own field replaced, so Convert keeps its bit rate while a
 * lossless format hides the Quality row.
 */
export function ToolSettings({ action, onChange, disabled, children }: ToolSettingsProps) {
  let rows: ReactNode = null;
  switch (action.kind) {
    case "denoise":
      rows = (
        <SettingsRow
          id="strength"
          title="Strength"
          subtitle="100 removes as much noise as possible. Lower keeps more of the original."
        >
          <input
            id="strength"
            type="range"
            min={0}
            max={100}
            step={5}
            value={action.strength}
            disabled={disabled}
            onChange={(e) => onChange({ ...action, strength: Math.round(Number(e.target.value) / 5) * 5 })}
          />
          <span className="value">{action.strength}</span>
        </SettingsRow>
      );
      break;
    case "enhance":
      rows = (
        <SettingsRow id="lufs" title="Target loudness" subtitle="Pick what the result is for.">
          <select
            id="lufs"
            value={String(action.target_lufs)}
            disabled={disabled}
            onChange={(e) => onChange({ ...action, target_lufs: Number(e.target.value) })}
          >
            {LOUDNESS_TARGETS.map((target) => (
              <option key={target.lufs} value={String(target.lufs)}>
                {target.label}
              </option>
            ))}
          </select>
        </SettingsRow>
      );
      break;
    case "convert":
      rows = (
        <>
          <SettingsRow id="format" title="Format">
            <select
              id="format"
              value={action.format}
              disabled={disabled}
              onChange={(e) => onChange({ ...action, format: e.target.value })}
            >
              {FORMAT_GROUPS.map((group) => (
                <optgroup key={group.label} label={group.label}>
                  {group.formats.map((format) => (
                    <option key={format} value={format}>
                      {format}
                    </option>
                  ))}
                </optgroup>
              ))}
            </select>
          </SettingsRow>
          {LOSSY_FORMATS.includes(action.format) && (
            <SettingsRow id="bitrate" title="Quality" subtitle="Higher sounds better and makes a bigger file.">
              <select
                id="bitrate"
                value={action.bitrate ?? "192k"}
                disabled={disabled}
                onChange={(e) => onChange({ ...action, bitrate: e.target.value })}
              >
                {BITRATES.map((bitrate) => (
                  <option key={bitrate} value={bitrate}>
                    {bitrate}
                  </option>
                ))}
              </select>
            </SettingsRow>
          )}
        </>
      );
      break;
  }
  return (
    <>
      {rows && (
        <>
          <div className="section-label">Settings</div>
          <div className="boxed-list">{rows}</div>
        </>
      )}
      {children}
    </>
  );
}
