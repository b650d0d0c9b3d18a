import type { KeyboardEvent, MouseEvent } from "react";
import { Icon, type IconName } from "./icons";
import type { FileEntry, FileStatus } from "./records";
import { revealItemInDir } from "./shell";
import { statusText } from "./statusText";

const ROW_ICONS: Record<FileStatus, IconName> = {
  waiting: "noise",
  running: "spinner",
  done: "check",
  error: "warning",
};

interface FileListProps {
  files: FileEntry[];
  selectedId: string | null;
  selectable: boolean;
  busy: boolean;
  onSelect: (id: string) => void;
  onRemove: (id: string) => void;
  onStop: (id: string) => void;
}

// A row's buttons act on their own; the click does not select the row.
const own = (action: () => void) => (e: MouseEvent) => {
  e.stopPropagation();
  action();
};

/** The listed files, one row each; in editor mode a list box in which one file is selected. */
export function FileList({ files, selectedId, selectable, busy, onSelect, onRemove, onStop }: FileListProps) {
  if (files.length === 0) return null;
  return (
    <>
      <div className="list-header">
        <span className="title">
          {files.length} {files.length === 1 ? "file" : "files"}
        </span>
        {selectable && <span className="subtitle">Click a file to edit it</span>}
      </div>
      <ul className="boxed-list" role={selectable ? "listbox" : "list"}>
        {files.map((entry) => {
          const selection = selectable
            ? {
                role: "option",
                tabIndex: 0,
                "aria-selected": entry.id === selectedId,
                onClick: () => onSelect(entry.id),
                onKeyDown: (e: KeyboardEvent) => {
                  if (e.target !== e.currentTarget || (e.key !== "Enter" && e.key !== " ")) return;
                  e.preventDefault();
                  onSelect(entry.id);
                },
              }
            : { role: "listitem" };
          const firstOutput = entry.status === "done" ? entry.outputs?.[0] : undefined;
          return (
            <li key={entry.id} className={selectable ? "row-item activatable" : "row-item"} {...selection}>
              <Icon name={ROW_ICONS[entry.status]} className={`row-icon ${entry.status}`} />
              <div className="row-text">
                <span className="row-title" title={entry.path}>
                  {entry.name}
                </span>
                <span className={entry.status === "error" ? "row-subtitle status-error" : "row-subtitle"}>
                  {statusText(entry)}
                </span>
                {entry.status === "running" && <progress className="row-progress" max={100} value={entry.percent} />}
              </div>
              <div className="row-actions">
                {firstOutput !== undefined && (
                  <button type="button" className="flat" onClick={own(() => revealItemInDir(firstOutput).catch(() => {}))}>
                    <Icon name="open" />
                    Show
                  </button>
                )}
                {entry.status === "running" && (
                  <button
                    type="button"
                    className="flat circular"
                    aria-label="Stop this file"
                    title="Stop this file"
                    onClick={own(() => onStop(entry.id))}
                  >
                    <Icon name="stop" />
                  </button>
                )}
                {!busy && (
                  <button type="button" className="flat circular" aria-label="Remove" onClick={own(() => onRemove(entry.id))}>
                    <Icon name="close" />
                  </button>
                )}
              </div>
            </li>
          );
        })}
      </ul>
    </>
  );
}
