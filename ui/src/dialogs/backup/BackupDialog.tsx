import "../systemDialogs.css";
import "./backupDialog.css";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { SystemApi } from "../../bridge";
import { isObject, num, str } from "../../design/values";
import { useLanguage, type TextLookup } from "../../i18n";
import { displayTime } from "../dateDisplay";
import { ModalDialog } from "../ModalDialog";
import { useDialogWork } from "../useDialogWork";
import {
  abandonAsks,
  dayOf,
  fileStateLabel,
  inspectionText,
  kindActions,
  kindDescription,
  previewText,
  type PreviewText,
  type RecoveryAction,
} from "./texts";

export interface BackupDialogProps {
  open: boolean;
  /** The shell also scans for interrupted transactions again. */
  onClose: () => void;
  /** An action finished; `keepDraft` asks the shell to show the message without reloading the draft. */
  onDone: (message: string, keepDraft?: boolean) => void;
  onError: (error: unknown) => void;
}

type Json = Record<string, unknown>;
type Source = "backup" | "archive" | "legacy";

type Panel =
  | { kind: "restore_ist"; title: string; preview: unknown }
  | { kind: "restore_snapshot"; title: string; id: string; preview: unknown }
  | { kind: "restore_backup"; title: string; text: string; inspection: unknown }
  | { kind: "adopt_previous"; title: string; source: Source; name: string | null }
  | { kind: "set_new_ist"; title: string };

interface Loaded {
  ist: Json | null;
  overview: Json | null;
  snapshots: Json | null;
  scan: Json | null;
  previous: Json | null;
}

const NOTHING: Loaded = { ist: null, overview: null, snapshots: null, scan: null, previous: null };

const objectOrNull = (reply: unknown): Json | null => (isObject(reply) ? reply : null);
const list = (value: unknown): Json[] => (Array.isArray(value) ? value.filter(isObject) : []);

function PreviewView({ text, t }: { text: PreviewText; t: TextLookup }) {
  return (
    <div className="zw-backup-preview" data-testid="backup-preview">
      <dl className="zw-status-rows">
        <div className="zw-status-row">
          <dt>{t("backupDialog.affectedFiles")}</dt>
          <dd>{text.counts}</dd>
        </div>
      </dl>
      {text.drift ? <p className="zw-dialog-warning">{text.drift}</p> : null}
      {text.warnings.map((warning, i) => (
        <p key={i} className="zw-dialog-warning">
          {warning}
        </p>
      ))}
      {text.changed ? <p>{text.changed}</p> : null}
      <p className="zw-dialog-hint">{text.note}</p>
    </div>
  );
}

interface EntryProps {
  testId?: string;
  /** Shown in monospace: an id or a path. */
  code?: string;
  text?: string;
  buttons: ReactNode;
  hint?: string;
}

/** One listed item: what it is, its buttons, and a line about it. */
function Entry(props: EntryProps) {
  return (
    <div className="zw-backup-entry" data-testid={props.testId}>
      {props.code !== undefined ? (
        <p>
          <code className="zw-dialog-code">{props.code}</code>
        </p>
      ) : null}
      {props.text !== undefined ? <p>{props.text}</p> : null}
      <div className="zw-dialog-buttons">{props.buttons}</div>
      {props.hint !== undefined ? <p className="zw-dialog-hint">{props.hint}</p> : null}
    </div>
  );
}

export function BackupDialog(props: BackupDialogProps) {
  const { t, language } = useLanguage();
  const [data, setData] = useState<Loaded>(NOTHING);
  const [panel, setPanel] = useState<Panel | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const [adoptBackup, setAdoptBackup] = useState(false);
  const [layerAck, setLayerAck] = useState(false);
  const { act, begin, current, working } = useDialogWork(props.onError);
  // Clicks that arrive before the working flag is drawn are ignored as well.
  const busy = useRef(false);
  const latest = useRef(props);
  latest.current = props;
  // The panel opens at the top of the dialog: the focus goes with it, and back to the button
  // that opened it once it closes.
  const panelRef = useRef<HTMLElement | null>(null);
  const opener = useRef<HTMLElement | null>(null);
  const panelOpen = panel !== null;
  useEffect(() => {
    if (panelOpen) {
      if (document.activeElement instanceof HTMLElement && !panelRef.current?.contains(document.activeElement))
        opener.current = document.activeElement;
      panelRef.current?.focus();
    } else if (opener.current) {
      if (opener.current.isConnected) opener.current.focus();
      opener.current = null;
    }
  }, [panelOpen, panel?.title]);

  const load = async (seq: number) => {
    setPanel(null);
    setAsking(null);
    const quiet = (call: Promise<unknown>) => call.then(objectOrNull, () => null);
    const [ist, overview, snapshots, scan, previous] = await Promise.all([
      quiet(SystemApi.getIstStateInfo()),
      quiet(SystemApi.getIstOverview()),
      quiet(SystemApi.listSnapshots()),
      quiet(SystemApi.scanInterruptedTransactions()),
      quiet(SystemApi.getPreviousIstCandidates()),
    ]);
    if (!current(seq)) return;
    setData({ ist, overview, snapshots, scan, previous });
    setAdoptBackup(ist === null);
  };

  useEffect(() => {
    const seq = begin();
    busy.current = false;
    if (!props.open) return;
    setData(NOTHING);
    setLayerAck(false);
    void load(seq);
    // Only opening and closing start this.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open]);

  /** One blocking action; a second one while it runs is ignored. */
  const run = (work: (seq: number) => Promise<void>) => {
    if (busy.current) return;
    busy.current = true;
    return act(async (seq) => {
      try {
        await work(seq);
      } finally {
        busy.current = false;
      }
    }, true);
  };

  const captured = data.ist !== null;
  const layerPresent = data.overview?.zarnwick_layer_present === true;

  // ---- opening panels ----

  const openRestoreIst = () =>
    act(async (seq) => {
      const preview = await SystemApi.previewRestoreIstState();
      if (current(seq)) setPanel({ kind: "restore_ist", title: t("backupDialog.restoreIstTitle"), preview });
    });

  const openRestoreSnapshot = (id: string, label: string) =>
    act(async (seq) => {
      const preview = await SystemApi.previewRestoreSnapshot(id);
      if (current(seq))
        setPanel({ kind: "restore_snapshot", title: t("backupDialog.restoreSnapshotTitle", { label }), id, preview });
    });

  const openBackupFile = (name: string) =>
    act(async (seq) => {
      const text = str(await SystemApi.readIstBackupFile(name)) ?? "";
      const inspection = await SystemApi.inspectIstBackup(text);
      if (current(seq))
        setPanel({ kind: "restore_backup", title: t("backupDialog.restoreBackupTitle", { name }), text, inspection });
    });

  const openAdopt = (source: Source, labelKey: string, name: string | null) =>
    setPanel({
      kind: "adopt_previous",
      title: t("backupDialog.adoptTitle", { label: t(labelKey) }),
      source,
      name,
    });

  const adoptButton = (source: Source, labelKey: string, name: string | null) => (
    <button type="button" className="zw-btn" onClick={() => openAdopt(source, labelKey, name)}>
      {t("backupDialog.adoptAsIst")}
    </button>
  );

  // ---- confirming ----

  const confirm = () =>
    run(async (seq) => {
      const pending = panel;
      if (!pending) return;
      const done = latest.current.onDone;
      switch (pending.kind) {
        case "restore_ist":
          await SystemApi.restoreIstState();
          if (!current(seq)) return;
          done(t("backupDialog.done.restoredIst"));
          latest.current.onClose();
          return;
        case "restore_snapshot":
          await SystemApi.restoreSnapshot(pending.id);
          if (!current(seq)) return;
          done(t("backupDialog.done.restoredSnapshot", { id: pending.id }));
          latest.current.onClose();
          return;
        case "adopt_previous": {
          const reply = await SystemApi.adoptPreviousIst(pending.source, pending.name);
          if (!current(seq)) return;
          await load(seq);
          const count = (isObject(reply) ? num(reply.file_count) : null) ?? 0;
          done(t("backupDialog.done.adopted", { count }), true);
          return;
        }
        case "restore_backup": {
          const reply = await SystemApi.restoreFromIstBackup(pending.text, adoptBackup);
          if (!current(seq)) return;
          await load(seq);
          const r = isObject(reply) ? reply : {};
          const adoptError = str(r.adopt_error);
          done(
            r.adopted === true
              ? t("backupDialog.done.backupRestoredAdopted")
              : adoptError
                ? t("backupDialog.done.backupRestoredAdoptFailed", { error: adoptError })
                : t("backupDialog.done.backupRestored"),
          );
          return;
        }
        case "set_new_ist":
          // The panel promises a copy of the previous state: without it nothing is replaced.
          if (captured) await SystemApi.exportIstBackup();
          if (!current(seq)) return;
          await SystemApi.setNewIstState();
          if (!current(seq)) return;
          await load(seq);
          done(t("backupDialog.done.newIst"));
          return;
      }
    });

  // ---- interrupted transactions ----

  const resolve = (id: string, action: RecoveryAction, kind: string, ask = true) => {
    if (busy.current) return;
    if (action === "abandon" && ask && abandonAsks(kind)) {
      setAsking(id);
      return;
    }
    return run(async (seq) => {
      await SystemApi.resolveInterruptedTransaction(id, action);
      if (!current(seq)) return;
      await load(seq);
      latest.current.onDone(t("backupDialog.done.interruptedResolved"));
    });
  };

  const quarantine = (path: string) =>
    run(async (seq) => {
      await SystemApi.quarantineDamagedJournal(path);
      if (!current(seq)) return;
      await load(seq);
      latest.current.onDone(t("backupDialog.done.quarantined"), true);
    });

  const exportCopy = () =>
    act(async (seq) => {
      const path = str(await SystemApi.exportIstBackup());
      if (!current(seq)) return;
      latest.current.onDone(path ? t("backupDialog.done.exportedTo", { path }) : t("backupDialog.done.exported"), true);
    });

  // ---- layout ----

  const renderPanel = (p: Panel) => {
    let body: ReactNode = null;
    let primary = t("backupDialog.confirmRestore");
    let blocked = false;
    if (p.kind === "set_new_ist") {
      primary = t("backupDialog.confirmSet");
      blocked = layerPresent && !layerAck;
      body = (
        <>
          <p>{t("backupDialog.setNewIstText")}</p>
          {layerPresent ? (
            <div className="zw-dialog-warning" data-testid="backup-layer-warning">
              <p>
                <strong>{t("backupDialog.attention")}</strong> {t("backupDialog.layerWarning")}
              </p>
              <label className="zw-dialog-check">
                <input
                  type="checkbox"
                  data-testid="backup-layer-ack"
                  checked={layerAck}
                  onChange={(event) => setLayerAck(event.target.checked)}
                />
                {t("backupDialog.layerAck")}
              </label>
            </div>
          ) : null}
        </>
      );
    } else if (p.kind === "adopt_previous") {
      primary = t("backupDialog.confirmAdopt");
      body = (
        <p data-testid="backup-adopt-hint">
          {t("backupDialog.adoptHint")}
          {captured ? ` ${t("backupDialog.adoptHintArchived")}` : ""}
        </p>
      );
    } else if (p.kind === "restore_backup") {
      const text = inspectionText(p.inspection, t);
      body = (
        <div data-testid="backup-inspection">
          <dl className="zw-status-rows">
            <div className="zw-status-row">
              <dt>{t("backupDialog.containedFiles")}</dt>
              <dd>{text.contained}</dd>
            </div>
          </dl>
          {text.skipped ? <p data-testid="backup-inspection-skipped">{text.skipped}</p> : null}
          {text.missing ? (
            <p className="zw-dialog-warning" data-testid="backup-inspection-missing">
              {text.missing}
            </p>
          ) : null}
          <PreviewView text={text.preview} t={t} />
          <label className="zw-dialog-check">
            <input
              type="checkbox"
              data-testid="backup-adopt-checkbox"
              checked={adoptBackup}
              onChange={(event) => setAdoptBackup(event.target.checked)}
            />
            {t("backupDialog.adoptRestoredCheckbox")}
          </label>
        </div>
      );
    } else {
      body = <PreviewView text={previewText(p.preview, t)} t={t} />;
    }
    return (
      <section className="zw-confirm-panel" data-testid="backup-confirm-panel" ref={panelRef} tabIndex={-1} aria-label={p.title}>
        <h3>
          <strong>{p.title}</strong>
        </h3>
        {body}
        <div className="zw-dialog-buttons">
          <button type="button" className="zw-btn" onClick={() => setPanel(null)}>
            {t("backupDialog.cancel")}
          </button>
          <button
            type="button"
            className="zw-btn zw-btn-primary"
            disabled={working || blocked}
            onClick={() => void confirm()}
          >
            {primary}
          </button>
        </div>
      </section>
    );
  };

  const candidates = list(data.scan?.candidates);
  const unreadable = list(data.scan?.unreadable);
  const damaged = list(data.scan?.damaged_journals);
  const interrupted = candidates.length + unreadable.length + damaged.length;

  const backups = list(data.previous?.backups);
  const archive = list(data.previous?.archive);
  const legacy = objectOrNull(data.previous?.legacy);
  const hasPrevious = backups.length > 0 || archive.length > 0 || legacy !== null;

  const overviewArchive = list(data.overview?.archive).length;
  const overviewBackups = list(data.overview?.backups).length;
  const snapshots = list(data.snapshots?.snapshots);
  const notCapturedHint = captured ? undefined : t("backupDialog.capturedOnFirstApply");

  return (
    <ModalDialog open={props.open} title={t("backupDialog.title")} onClose={props.onClose} testId="backup-dialog">
      <div className="zw-backup-dialog">
        {panel ? renderPanel(panel) : null}

        {interrupted > 0 ? (
          <section data-testid="backup-recovery">
            <h3>{t("backupDialog.interruptedHeading", { count: interrupted })}</h3>
            {candidates.map((candidate, i) => {
              const id = str(candidate.transaction_id) ?? "";
              const kind = str(candidate.kind) ?? "";
              const files = list(candidate.files);
              const description = kindDescription(kind, t);
              return (
                <div key={`${id}-${i}`} className="zw-backup-entry" data-transaction-id={id}>
                  <p>
                    <code className="zw-dialog-code">{id}</code>
                  </p>
                  <div className="zw-dialog-buttons">
                    {kindActions(kind).map((action, at) => (
                      <button
                        key={action}
                        type="button"
                        className={at === 0 ? "zw-btn zw-btn-primary" : "zw-btn"}
                        disabled={working}
                        onClick={() => void resolve(id, action, kind)}
                      >
                        {t(`backupDialog.action.${action}`)}
                      </button>
                    ))}
                  </div>
                  {description ? <p className="zw-dialog-hint">{description}</p> : null}
                  {asking === id ? (
                    <div className="zw-confirm-panel" data-testid="backup-abandon-confirm">
                      <p>{t("backupDialog.abandonConfirm")}</p>
                      <div className="zw-dialog-buttons">
                        <button type="button" className="zw-btn" onClick={() => setAsking(null)}>
                          {t("backupDialog.cancel")}
                        </button>
                        <button
                          type="button"
                          className="zw-btn zw-btn-primary"
                          disabled={working}
                          onClick={() => void resolve(id, "abandon", kind, false)}
                        >
                          {t("backupDialog.abandonAnyway")}
                        </button>
                      </div>
                    </div>
                  ) : null}
                  {files.length > 0 ? (
                    <details data-testid="backup-recovery-files">
                      <summary>{t("backupDialog.affectedFilesCount", { count: files.length })}</summary>
                      <ul>
                        {files.map((file, at) => (
                          <li key={at}>
                            <code className="zw-dialog-code">{str(file.path) ?? ""}</code>
                            {" — "}
                            {fileStateLabel(str(file.state) ?? "", t)}
                          </li>
                        ))}
                      </ul>
                    </details>
                  ) : null}
                </div>
              );
            })}
            {unreadable.map((entry, i) => {
              const id = str(entry.transaction_id) ?? "";
              return (
                <Entry
                  key={`u-${id}-${i}`}
                  testId="backup-unreadable"
                  code={id}
                  hint={t("backupDialog.unreadable", { reason: str(entry.reason) ?? "" })}
                  buttons={
                    <button type="button" className="zw-btn" disabled={working} onClick={() => void resolve(id, "abandon", "", false)}>
                      {t("backupDialog.action.abandon")}
                    </button>
                  }
                />
              );
            })}
            {damaged.map((entry, i) => {
              const path = str(entry.path) ?? "";
              return (
                <Entry
                  key={`d-${path}-${i}`}
                  testId="backup-damaged"
                  code={path}
                  hint={t("backupDialog.damaged", { error: str(entry.error) ?? "" })}
                  buttons={
                    <button type="button" className="zw-btn" disabled={working} onClick={() => void quarantine(path)}>
                      {t("backupDialog.quarantine")}
                    </button>
                  }
                />
              );
            })}
          </section>
        ) : null}

        {hasPrevious ? (
          <section data-testid="backup-previous">
            <h3>{t(captured ? "backupDialog.previousNewPc" : "backupDialog.previousFound")}</h3>
            {captured ? null : (
              <p className="zw-dialog-hint" data-testid="backup-previous-lead">
                {t("backupDialog.previousLead")}
              </p>
            )}
            {backups.map((backup, i) => {
              const name = str(backup.name) ?? "";
              return (
                <Entry
                  key={`b-${name}-${i}`}
                  testId="backup-previous-file"
                  text={`${t("backupDialog.backupFileFrom", { date: dayOf(backup.modified) })} (${name})`}
                  buttons={
                    <>
                      <button type="button" className="zw-btn" onClick={() => void openBackupFile(name)}>
                        {t("backupDialog.inspectRestore")}
                      </button>
                      {adoptButton("backup", "backupDialog.adoptLabelBackup", name)}
                    </>
                  }
                />
              );
            })}
            {archive.map((entry, i) => (
              <Entry
                key={`a-${str(entry.id) ?? ""}-${i}`}
                testId="backup-previous-archive"
                text={t("backupDialog.archivedFrom", { date: dayOf(entry.captured_at), count: num(entry.file_count) ?? 0 })}
                buttons={adoptButton("archive", "backupDialog.adoptLabelArchive", str(entry.id) ?? "")}
              />
            ))}
            {legacy ? (
              <Entry
                testId="backup-previous-legacy"
                text={t("backupDialog.legacyFrom", { date: dayOf(legacy.captured_at), count: num(legacy.file_count) ?? 0 })}
                buttons={adoptButton("legacy", "backupDialog.adoptLabelLegacy", null)}
              />
            ) : null}
          </section>
        ) : null}

        <section data-testid="backup-ist">
          <h3>{t("backupDialog.istHeading")}</h3>
          <dl className="zw-status-rows">
            <div className="zw-status-row" data-testid="backup-ist-status">
              <dt>{t("backupDialog.status")}</dt>
              <dd>
                {captured
                  ? t("backupDialog.istSaved", { count: list(data.ist?.files).length })
                  : t("backupDialog.istNotCaptured")}
              </dd>
            </div>
            {overviewArchive > 0 || overviewBackups > 0 ? (
              <div className="zw-status-row" data-testid="backup-ist-copies">
                <dt>{t("backupDialog.archiveCopies")}</dt>
                <dd>
                  {t("backupDialog.archivedCount", { count: overviewArchive })}
                  {" · "}
                  {t("backupDialog.copyCount", { count: overviewBackups })}
                </dd>
              </div>
            ) : null}
          </dl>
          <div className="zw-dialog-buttons">
            <button
              type="button"
              className="zw-btn"
              disabled={!captured}
              title={notCapturedHint}
              onClick={() => void openRestoreIst()}
            >
              {t("backupDialog.inspectRestore")}
            </button>
            <button
              type="button"
              className="zw-btn"
              disabled={!captured}
              title={notCapturedHint}
              onClick={() => void exportCopy()}
            >
              {t("backupDialog.exportCopy")}
            </button>
          </div>
          {captured ? null : <p className="zw-dialog-hint">{notCapturedHint}</p>}
          <p className="zw-dialog-hint" data-testid="ist-export-privacy-hint">
            {t("backupDialog.exportPrivacy")}
          </p>
          <details data-testid="ist-advanced">
            <summary>{t("backupDialog.advanced")}</summary>
            <p className="zw-dialog-warning">{t("backupDialog.setNewIstWarning")}</p>
            <button
              type="button"
              className="zw-btn"
              onClick={() => setPanel({ kind: "set_new_ist", title: t("backupDialog.setNewIstTitle") })}
            >
              {t("backupDialog.setNewIstButton")}
            </button>
          </details>
        </section>

        <section data-testid="backup-snapshots">
          <h3>{t("backupDialog.snapshotsHeading", { count: snapshots.length })}</h3>
          {snapshots.length === 0 ? <p className="zw-dialog-hint">{t("backupDialog.noSnapshots")}</p> : null}
          {snapshots.map((snapshot, i) => {
            const id = str(snapshot.id) ?? "";
            const label = str(snapshot.label) || id;
            // Two restore points before the same design differ by their time.
            const created = str(snapshot.created_at);
            const when = created && created !== label ? displayTime(created, language) : "";
            return (
              <div key={`s-${id}-${i}`} className="zw-backup-entry" data-testid="backup-snapshot" data-snapshot-id={id}>
                <span>{displayTime(label, language)}{when && when !== created ? ` · ${when}` : ""}</span>
                <button
                  type="button"
                  className="zw-btn"
                  disabled={id === ""}
                  onClick={() => void openRestoreSnapshot(id, label)}
                >
                  {t("backupDialog.inspectRestore")}
                </button>
              </div>
            );
          })}
        </section>
      </div>
    </ModalDialog>
  );
}
