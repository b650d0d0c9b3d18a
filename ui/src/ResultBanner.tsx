import { useEffect } from "react";
import { Icon } from "./icons";
import type { RunSummary } from "./records";
import { revealItemInDir } from "./shell";

interface ResultBannerProps {
  result: RunSummary;
  onDismiss: () => void;
}

/** How the last run went; it closes by itself after 5 s on success, 10 s otherwise. */
export function ResultBanner({ result, onDismiss }: ResultBannerProps) {
  useEffect(() => {
    const timer = setTimeout(onDismiss, result.ok ? 5_000 : 10_000);
    return () => clearTimeout(timer);
  }, [result, onDismiss]);

  const { reveal } = result;
  return (
    <div className={result.ok ? "banner banner-ok" : "banner"} role="status">
      <Icon name={result.ok ? "check" : "warning"} />
      <span className="banner-text">{result.text}</span>
      {reveal !== undefined && (
        <button type="button" className="flat" onClick={() => revealItemInDir(reveal).catch(() => {})}>
          Open folder
        </button>
      )}
      <button type="button" className="flat circular" aria-label="Dismiss" onClick={onDismiss}>
        <Icon name="close" />
      </button>
    </div>
  );
}
