import { AppearanceMenu } from "./AppearanceMenu";
import { Icon } from "./icons";
import { TOOLS, type ActionKind } from "./tools";

interface SidebarProps {
  kind: ActionKind;
  busy: boolean;
  onKind: (kind: ActionKind) => void;
}

/** The tool picker down the left edge, with the appearance menu at its foot. */
export function Sidebar({ kind, busy, onKind }: SidebarProps) {
  return (
    <aside className="sidebar">
      <header className="headerbar">
        <span className="title">Quellotone Audio</span>
      </header>
      <nav>
        <div className="section-label">Tools</div>
        <ul>
          {TOOLS.map((tool) => (
            <li key={tool.kind}>
              <button
                type="button"
                className={tool.kind === kind ? "row active" : "row"}
                aria-pressed={tool.kind === kind}
                disabled={busy}
                onClick={() => onKind(tool.kind)}
              >
                <Icon name={tool.icon} />
                <span>{tool.label}</span>
              </button>
            </li>
          ))}
        </ul>
      </nav>
      <footer className="sidebar-footer">
        <AppearanceMenu />
      </footer>
    </aside>
  );
}
