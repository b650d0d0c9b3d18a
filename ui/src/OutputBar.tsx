import { useCallback, useRef, useState } from "react";
import { Icon } from "./icons";
import { DEFAULT_PATTERN, folderChoices, NAME_TOKENS, outputPreview } from "./naming";
import { baseName } from "./paths";
import { Popover } from "./Popover";
import type { SaveTo } from "./settings";
import type { Action } from "./tools";

interface OutputBarProps {
  saveTo: SaveTo;
  recentDirs: readonly string[];
  pattern: string;
  action: Action;
  sample?: { name: string } | null;
  doneCount: number;
  fileCount: number;
  busy: boolean;
  logCount: number;
  onSaveTo: (saveTo: SaveTo) => void;
  onPickFolder: () => void;
  onReveal: () => void;
  onPattern: (pattern: string) => void;
  onOpenLog: () => void;
}

const SOURCE = "source";
const CHOOSE = "choose";
const FOLDER = "folder:";

/**
 * The strip under the page: where results go, how they are named with a live
 * preview, the saved count and the activity button. It owns only whether the
 * tokens popover is open; every value comes from the App.
 */
export function OutputBar(props: OutputBarProps) {
  const { saveTo, recentDirs, pattern, action, sample, doneCount, fileCount, busy, logCount } = props;
  const { onSaveTo, onPickFolder, onReveal, onPattern, onOpenLog } = props;
  const [tokensOpen, setTokensOpen] = useState(false);
  const closeTokens = useCallback(() => setTokensOpen(false), []);
  const field = useRef<HTMLInputElement>(null);

  const folders = folderChoices(saveTo, recentDirs);
  const preview = outputPreview(pattern, sample?.name, action);

  const choose = (value: string) => {
    if (value === SOURCE) onSaveTo({ kind: "source" });
    else if (value === CHOOSE) onPickFolder();
    else onSaveTo({ kind: "folder", path: value.slice(FOLDER.length) });
  };

  const insertToken = (token: string) => {
    const input = field.current;
    const start = input?.selectionStart ?? pattern.length;
    const end = input?.selectionEnd ?? pattern.length;
    onPattern(pattern.slice(0, start) + token + pattern.slice(end));
    const caret = start + token.length;
    requestAnimationFrame(() => {
      field.current?.focus();
      field.current?.setSelectionRange(caret, caret);
    });
  };

  return (
    <footer className="outputbar" aria-label="Output">
      <label htmlFor="save-to">Save to</label>
      <select
        id="save-to"
        value={saveTo.kind === "folder" ? FOLDER + saveTo.path : SOURCE}
        title={saveTo.kind === "folder" ? saveTo.path : "Each result goes in the same folder as its original"}
        disabled={busy}
        onChange={(e) => choose(e.target.value)}
      >
        <option value={SOURCE}>Next to Original Files</option>
        {folders.length > 0 && (
          <optgroup label="Folders">
            {folders.map((dir, i) => (
              <option key={`${i}:${dir}`} value={FOLDER + dir}>
                {baseName(dir) || dir}
              </option>
            ))}
          </optgroup>
        )}
        <option value={CHOOSE}>Choose Destination…</option>
      </select>
      <button
        type="button"
        className="flat circular"
        aria-label="Show in Finder"
        title="Show in Finder"
        disabled={saveTo.kind === "source" && fileCount === 0}
        onClick={onReveal}
      >
        <Icon name="reveal" />
      </button>
      <span className="divider" />
      <label htmlFor="name-pattern">Name</label>
      <div className="popover-anchor pattern">
        <input
          ref={field}
          id="name-pattern"
          type="text"
          spellCheck={false}
          autoComplete="off"
          placeholder={DEFAULT_PATTERN}
          value={pattern}
          disabled={busy}
          onChange={(e) => onPattern(e.target.value)}
        />
        <button
          type="button"
          className="flat circular"
          aria-label="Name tokens"
          title="Name tokens"
          aria-haspopup="dialog"
          aria-expanded={tokensOpen}
          disabled={busy}
          onClick={() => setTokensOpen((open) => !open)}
        >
          <Icon name="braces" />
        </button>
        <Popover open={tokensOpen} onClose={closeTokens} label="File name">
          <div className="section-label">File name</div>
          <p className="hint">Click a token to add it, or type your own text.</p>
          <div className="tokens">
            {NAME_TOKENS.map((token) => (
              <button
                key={token.token}
                type="button"
                className="token"
                disabled={busy}
                onClick={() => insertToken(token.token)}
              >
                {token.label}
              </button>
            ))}
          </div>
          <dl className="token-help">
            {NAME_TOKENS.map((token) => (
              <div key={token.token}>
                <dt>
                  <code>{token.token}</code>
                </dt>
                <dd>{token.meaning}</dd>
              </div>
            ))}
          </dl>
          <div className="token-foot">
            <span className="preview">{preview}</span>
            <button type="button" disabled={busy} onClick={() => onPattern(DEFAULT_PATTERN)}>
              Reset
            </button>
          </div>
        </Popover>
      </div>
      <span className="preview" title={preview}>
        {preview}
      </span>
      <div className="outputbar-end">
        {doneCount > 0 && (
          <span className="status">
            {doneCount} of {fileCount} saved
          </span>
        )}
        <button type="button" className="flat" title="Activity log" onClick={onOpenLog}>
          <Icon name="history" />
          {logCount > 0 ? `Activity (${logCount})` : "Activity"}
        </button>
      </div>
    </footer>
  );
}
