import { Icon } from "./icons";

interface HeaderBarProps {
  title: string;
  status: string;
  busy: boolean;
  /** Some file waits, so stopping after the current one means something. */
  anyWaiting: boolean;
  canReset: boolean;
  canClear: boolean;
  runLabel: string;
  canRun: boolean;
  onAdd: () => void;
  onReset: () => void;
  onClear: () => void;
  onRun: () => void;
  onStopAfter: () => void;
  onStop: () => void;
}

/** The content column's header: the tool, the status line and the run controls. */
export function HeaderBar(props: HeaderBarProps) {
  const { busy } = props;
  return (
    <header className="headerbar">
      <div className="headerbar-start" />
      <div className="headerbar-title">
        <span className="title">{props.title}</span>
        <span className="subtitle">{props.status}</span>
      </div>
      <div className="headerbar-end">
        <button
          type="button"
          className="flat circular"
          aria-label="Add files"
          title="Add files"
          disabled={busy}
          onClick={props.onAdd}
        >
          <Icon name="plus" />
        </button>
        {!busy && props.canReset && (
          <button
            type="button"
            className="flat circular"
            aria-label="Reset files"
            title="Reset files to run again"
            onClick={props.onReset}
          >
            <Icon name="reload" />
          </button>
        )}
        <button
          type="button"
          className="flat circular"
          aria-label="Clear list"
          title="Clear list"
          disabled={busy || !props.canClear}
          onClick={props.onClear}
        >
          <Icon name="trash" />
        </button>
        {busy ? (
          <>
            {props.anyWaiting && (
              <button type="button" className="flat" title="Finish this file, then stop" onClick={props.onStopAfter}>
                Stop after this file
              </button>
            )}
            <button type="button" className="destructive" title="End the file being worked on now" onClick={props.onStop}>
              <Icon name="stop" />
              Stop
            </button>
          </>
        ) : (
          <button type="button" className="suggested" disabled={!props.canRun} onClick={props.onRun}>
            <Icon name="play" />
            {props.runLabel}
          </button>
        )}
      </div>
    </header>
  );
}
