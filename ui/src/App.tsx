import { AppearanceMenu } from "./AppearanceMenu";

// The window's frame: the sidebar, whose footer holds the appearance menu, and
// the content column.
export default function App() {
  return (
    <div className="window">
      <aside className="sidebar">
        <header className="headerbar">
          <span className="title">Quellotone Audio</span>
        </header>
        <nav />
        <footer className="sidebar-footer">
          <AppearanceMenu />
        </footer>
      </aside>
      <main className="content">
        <header className="headerbar" />
        <div className="page" />
      </main>
    </div>
  );
}
