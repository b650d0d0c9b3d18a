import { useCallback, useEffect, useRef, useState } from "react";
import { appendPaths, audioPaths } from "./addFiles";
import { DropZone } from "./DropZone";
import { FileList } from "./FileList";
import { HeaderBar } from "./HeaderBar";
import { headerStatus, runLabel } from "./headerText";
import { Icon } from "./icons";
import { addRecentDir, DEFAULT_PATTERN } from "./naming";
import { openFiles as showOpenDialog } from "./openFiles";
import { OutputBar } from "./OutputBar";
import type { Analysis, AnalysisEntry, FileEntry, JobProgress, LogEntry, RunSummary } from "./records";
import { ResultBanner } from "./ResultBanner";
import { pickRunFiles, runFiles as runOver, type JobArgs } from "./runFiles";
import { isSaveTo, isText, isTextList, loadSetting, saveSetting, type SaveTo } from "./settings";
import { inShell, invoke, listen, listenDragDrop, openDialog, revealItemInDir } from "./shell";
import { Sidebar } from "./Sidebar";
import { ToolSettings } from "./ToolSettings";
import { chooseTool, defaultAction, EDITOR_KINDS, TOOLS, type Action, type ActionKind } from "./tools";

interface ToolStatus {
  deep_filter: boolean;
  ffmpeg: string | null;
}

const NO_TOOLS: ToolStatus = { deep_filter: false, ffmpeg: null };

// The range or points placed on one file never carry over to another.
function forNewSelection(action: Action): Action {
  if (action.kind === "cut") return { kind: "cut", start: 0 };
  if (action.kind === "split") return { kind: "split", points: [] };
  return action;
}

/** The whole window; it holds the state of the front end and runs the tools over the list. */
export default function App() {
  const [files, setFiles] = useState<FileEntry[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [action, setAction] = useState<Action>(() => defaultAction("denoise"));
  const [saveTo, setSaveTo] = useState<SaveTo>(() => loadSetting("saveTo", { kind: "source" }, isSaveTo));
  const [recentDirs, setRecentDirs] = useState<string[]>(() => loadSetting("recentDirs", [], isTextList));
  const [namePattern, setNamePattern] = useState(() => loadSetting("namePattern", DEFAULT_PATTERN, isText));
  const [tools, setTools] = useState<ToolStatus | null>(null);
  const [busy, setBusy] = useState(false);
  const [dropActive, setDropActive] = useState(false);
  const [log, setLog] = useState<LogEntry[]>([]);
  const [, setSheetOpen] = useState(false);
  const [result, setResult] = useState<RunSummary | null>(null);
  const [analyses, setAnalyses] = useState<Record<string, AnalysisEntry>>({});
  const stopRequested = useRef(false);
  const currentJobId = useRef<string | null>(null);
  const running = useRef(false);

  const editorMode = EDITOR_KINDS.includes(action.kind);
  const tool = TOOLS.find((t) => t.kind === action.kind)!;

  // Selection rule: a non-empty list always has a selected file.
  const wantedId = files.length === 0 ? null : files.some((f) => f.id === selectedId) ? selectedId : files[0].id;
  if (wantedId !== selectedId) setSelectedId(wantedId);
  // Selection-change rule, applied as the selection is drawn.
  const [drawnSelection, setDrawnSelection] = useState(selectedId);
  if (drawnSelection !== selectedId) {
    setDrawnSelection(selectedId);
    setAction(forNewSelection);
  }
  const selected = files.find((f) => f.id === selectedId);

  const runCount = editorMode ? (selected ? 1 : 0) : files.filter((f) => f.status !== "done").length;
  const doneCount = files.filter((f) => f.status === "done").length;
  const noiseToolMissing = tools !== null && !tools.deep_filter && action.kind === "denoise";
  const ffmpegMissing = tools !== null && tools.ffmpeg === null;
  const canRun =
    runCount > 0 &&
    !busy &&
    !ffmpegMissing &&
    !noiseToolMissing &&
    !(action.kind === "split" && action.points.length === 0);

  useEffect(() => saveSetting("saveTo", saveTo), [saveTo]);
  useEffect(() => saveSetting("recentDirs", recentDirs), [recentDirs]);
  useEffect(() => saveSetting("namePattern", namePattern), [namePattern]);

  // Once per window, also when development mode runs effects twice.
  const checked = useRef(false);
  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    invoke<ToolStatus>("check_tools").then(setTools, () => setTools(NO_TOOLS));
  }, []);

  const addFiles = useCallback((paths: string[]) => {
    audioPaths(paths).then(
      (audio) => {
        if (audio.length > 0) setFiles((current) => appendPaths(current, audio));
      },
      () => {},
    );
  }, []);

  useEffect(() => {
    if (!inShell) return;
    return listenDragDrop((e) => {
      setDropActive(e.type === "enter" || e.type === "over");
      if (e.type === "drop") addFiles(e.paths);
    });
  }, [addFiles]);

  useEffect(
    () =>
      listen<JobProgress>("job-progress", ({ payload }) =>
        setFiles((current) =>
          current.some((f) => f.id === payload.id)
            ? current.map((f) => {
                if (f.id !== payload.id) return f;
                const { percent: _percent, ...rest } = f;
                return payload.percent === null
                  ? { ...rest, step: payload.step }
                  : { ...rest, step: payload.step, percent: payload.percent };
              })
            : current,
        ),
      ),
    [],
  );

  // Analysis rule: each selected file is analysed once, the first time the editor shows it.
  const analysing = useRef(new Set<string>());
  useEffect(() => {
    if (!editorMode || !selected || analyses[selected.id] || analysing.current.has(selected.id)) return;
    const { id, path } = selected;
    analysing.current.add(id);
    setAnalyses((current) => ({ ...current, [id]: { status: "loading" } }));
    invoke<Analysis>("analyze_audio", { path }).then(
      (data) => setAnalyses((current) => ({ ...current, [id]: { status: "ok", data } })),
      (e: unknown) =>
        setAnalyses((current) => ({ ...current, [id]: { status: "error", message: typeof e === "string" ? e : String(e) } })),
    );
  }, [editorMode, selected, analyses]);

  const openFiles = useCallback(() => {
    showOpenDialog(addFiles).catch(() => {});
  }, [addFiles]);

  const updateEntry = useCallback((id: string, change: (entry: FileEntry) => FileEntry) => {
    setFiles((current) => current.map((f) => (f.id === id ? change(f) : f)));
  }, []);

  const runFiles = async () => {
    if (running.current) return;
    const picked = pickRunFiles(files, editorMode, selectedId);
    if (picked.length === 0) return;
    running.current = true;
    setBusy(true);
    setResult(null);
    stopRequested.current = false;
    const summary = await runOver({
      files: picked,
      action,
      saveTo,
      namePattern,
      update: updateEntry,
      runJob: (args: JobArgs) => invoke<string[]>("run_job", args),
      stopRequested: () => stopRequested.current,
      setCurrentJob: (id) => (currentJobId.current = id),
      log: (entry) => setLog((current) => [...current, entry]),
    });
    running.current = false;
    setBusy(false);
    setResult(summary);
  };

  const stopJob = (id: string) => {
    invoke("stop_job", { id }).catch(() => {});
  };

  const stop = () => {
    stopRequested.current = true;
    if (currentJobId.current !== null) stopJob(currentJobId.current);
  };

  const pickFolder = () => {
    openDialog(saveTo.kind === "folder" ? { directory: true, defaultPath: saveTo.path } : { directory: true }).then(
      (answer) => {
        if (typeof answer !== "string") return;
        setSaveTo({ kind: "folder", path: answer });
        setRecentDirs((current) => addRecentDir(current, answer));
      },
      () => {},
    );
  };

  const reveal = () => {
    const target = saveTo.kind === "folder" ? saveTo.path : (selected ?? files[0])?.path;
    if (target !== undefined) revealItemInDir(target).catch(() => {});
  };

  const resetFiles = () =>
    setFiles((current) =>
      current.map(({ id, path, name }) => ({ id, path, name, status: "waiting" })),
    );

  const dismissResult = useCallback(() => setResult(null), []);

  return (
    <div className="window">
      <Sidebar kind={action.kind} busy={busy} onKind={(kind: ActionKind) => setAction((a) => chooseTool(a, kind))} />
      <main className="content">
        <HeaderBar
          title={tool.label}
          status={headerStatus(tool.hint, files.length, doneCount, busy)}
          busy={busy}
          anyWaiting={files.some((f) => f.status === "waiting")}
          canReset={files.some((f) => f.status === "done" || f.status === "error")}
          canClear={files.length > 0}
          runLabel={runLabel(tool.label, runCount)}
          canRun={canRun}
          onAdd={openFiles}
          onReset={resetFiles}
          onClear={() => setFiles([])}
          onRun={runFiles}
          onStopAfter={() => (stopRequested.current = true)}
          onStop={stop}
        />
        {result && <ResultBanner result={result} onDismiss={dismissResult} />}
        {ffmpegMissing && (
          <div className="banner">
            <Icon name="warning" />
            <span className="banner-text">
              ffmpeg is missing from the app, so files cannot be read. Reinstall Quellotone Audio from the website.
            </span>
          </div>
        )}
        {noiseToolMissing && (
          <div className="banner">
            <Icon name="warning" />
            <span className="banner-text">
              The noise removal tool is missing. Run <code>scripts/fetch-sidecars</code> and restart.
            </span>
          </div>
        )}
        <div className={dropActive ? "page drop-active" : "page"}>
          <div className="page-inner">
            {files.length === 0 ? (
              <DropZone active={dropActive} onPick={openFiles} />
            ) : (
              <>
                <FileList
                  files={files}
                  selectedId={selectedId}
                  selectable={editorMode}
                  busy={busy}
                  onSelect={setSelectedId}
                  onRemove={(id) => setFiles((current) => current.filter((f) => f.id !== id))}
                  onStop={stopJob}
                />
                <DropZone active={dropActive} onPick={openFiles} compact />
                <ToolSettings action={action} onChange={setAction} disabled={busy} />
              </>
            )}
          </div>
        </div>
        <OutputBar
          saveTo={saveTo}
          recentDirs={recentDirs}
          pattern={namePattern}
          action={action}
          sample={selected ?? files[0] ?? null}
          doneCount={doneCount}
          fileCount={files.length}
          busy={busy}
          logCount={log.length}
          onSaveTo={setSaveTo}
          onPickFolder={pickFolder}
          onReveal={reveal}
          onPattern={setNamePattern}
          onOpenLog={() => setSheetOpen(true)}
        />
      </main>
    </div>
  );
}
