import { Icon } from "./icons";

interface DropZoneProps {
  active: boolean;
  onPick: () => void;
  compact?: boolean;
}

/** Where files come in: the status page of an empty list, or the strip below a list. */
export function DropZone({ active, onPick, compact = false }: DropZoneProps) {
  if (compact) {
    return (
      <button type="button" className={active ? "dropstrip active" : "dropstrip"} onClick={onPick}>
        <Icon name="plus" />
        Drop more files here or click to add
      </button>
    );
  }
  return (
    <div className="status-page">
      <Icon name="noise" size={128} className="status-icon" />
      <h2>Drop audio files here</h2>
      <p>Everything runs on this computer. Nothing leaves your machine. wav, mp3, m4a, flac, ogg and more.</p>
      <button type="button" className="suggested pill" onClick={onPick}>
        <Icon name="folder" />
        Open Files
      </button>
    </div>
  );
}
