import "../systemDialogs.css";
import { useEffect, useRef, useState } from "react";
import { SystemApi, WorkbenchApi } from "../../bridge";
import { isObject, str } from "../../design/values";
import { useLanguage } from "../../i18n";
import { ModalDialog } from "../ModalDialog";
import { useDialogWork } from "../useDialogWork";
import { statusRows } from "./rows";
import { updateOutcome } from "./update";

export interface StatusDialogProps {
  open: boolean;
  onClose: () => void;
  onError: (error: unknown) => void;
  onToast: (text: string) => void;
  onDraftRefresh: () => void | Promise<void>;
  /** The version the shell already knows to be available (the header's update pill). */
  knownUpdateVersion: string | null;
  checkOnOpen: boolean;
  /** The shell learns the checked version, or null when there is none. */
  onUpdateResult: (version: string | null) => void;
}

type CleanupMode = "remove_managed_only" | "restore_original";
type Json = Record<string, unknown>;

/** The request a cleanup sends: only the managed lines or files change, nothing is deleted. */
export function cleanupRequest(mode: CleanupMode): Json {
  return {
    mode,
    delete_designs: false,
    delete_snapshots: false,
    delete_app_data: false,
    packages_to_remove: [],
    confirmed: true,
    delete_ist_state: false,
    confirmed_ist_deletion: false,
  };
}

const pathOf = (reply: unknown): string | null => str(reply) || null;

export function StatusDialog(props: StatusDialogProps) {
  const { t } = useLanguage();
  const [status, setStatus] = useState<unknown>(null);
  const [settings, setSettings] = useState<Json | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [version, setVersion] = useState<string | null>(null);
  const [available, setAvailable] = useState(false);
  const [plan, setPlan] = useState<Json | null>(null);
  const [cleanupPlan, setCleanupPlan] = useState<Json | null>(null);
  const { act, begin, current, working } = useDialogWork(props.onError);
  const latest = useRef(props);
  latest.current = props;

  const runCheck = () =>
    act(async (seq) => {
      const outcome = updateOutcome(await SystemApi.checkForUpdates(), t);
      if (!current(seq)) return;
      setAvailable(outcome.available);
      setVersion(outcome.version);
      setMessage(outcome.message);
      if (outcome.report) latest.current.onUpdateResult(outcome.reported);
    });

  useEffect(() => {
    const seq = begin();
    if (!props.open) return;
    setStatus(null);
    setSettings(null);
    setMessage(null);
    setVersion(null);
    setAvailable(false);
    setPlan(null);
    setCleanupPlan(null);
    WorkbenchApi.getSystemStatus().then(
      (reply) => current(seq) && setStatus(isObject(reply) ? reply : {}),
      (error) => current(seq) && latest.current.onError(error),
    );
    SystemApi.getUpdateSettings().then(
      (reply) => current(seq) && setSettings(isObject(reply) ? reply : null),
      () => {},
    );
    const { checkOnOpen, knownUpdateVersion } = latest.current;
    if (checkOnOpen) void runCheck();
    else if (knownUpdateVersion) {
      setAvailable(true);
      setVersion(knownUpdateVersion);
      setMessage(t("statusDialog.updateAvailable", { version: knownUpdateVersion }));
    }
    // Only opening and closing start this; the texts of the moment are enough.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open]);

  const toggleAutoCheck = (enabled: boolean) =>
    act(async (seq) => {
      if (!settings) return;
      const copy = { ...settings, auto_check_enabled: enabled };
      const reply = await SystemApi.saveUpdateSettings(copy);
      if (!current(seq)) return;
      setSettings(isObject(reply) ? reply : copy);
      props.onToast(t(enabled ? "statusDialog.autoCheckOn" : "statusDialog.autoCheckOff"));
    }, true);

  const planUpdate = () =>
    act(async (seq) => {
      if (!version) return;
      const reply = await SystemApi.planUpdateInstall(version);
      if (current(seq)) setPlan(isObject(reply) ? reply : {});
    });

  const installUpdate = () =>
    act(async (seq) => {
      const target = str(plan?.version) || version;
      if (!target) return;
      await SystemApi.installUpdate(target);
      if (!current(seq)) return;
      setPlan(null);
      props.onToast(t("statusDialog.updateInstalled"));
    }, true);

  const loadCleanupPlan = () =>
    act(async (seq) => {
      const reply = await SystemApi.getCleanupPlan("remove_managed_only");
      if (current(seq)) setCleanupPlan(isObject(reply) ? reply : {});
    });

  const runCleanup = (mode: CleanupMode) =>
    act(async (seq) => {
      await SystemApi.executeCleanup(cleanupRequest(mode));
      if (!current(seq)) return;
      setCleanupPlan(null);
      await props.onDraftRefresh();
      props.onToast(t(mode === "restore_original" ? "statusDialog.restored" : "statusDialog.linesRemoved"));
    }, true);

  const exportDiagnostics = () =>
    act(async () => {
      const path = pathOf(await SystemApi.exportDiagnosticsToFile());
      props.onToast(path ? t("statusDialog.diagnosticsExportedTo", { path }) : t("statusDialog.diagnosticsExported"));
    });

  const exportBackup = () =>
    act(async () => {
      const path = pathOf(await SystemApi.exportIstBackup());
      props.onToast(path ? t("statusDialog.backupExportedTo", { path }) : t("statusDialog.backupExported"));
    });

  const cleanupCount = Array.isArray(cleanupPlan?.files_affected) ? cleanupPlan.files_affected.length : 0;

  return (
    <ModalDialog open={props.open} title={t("statusDialog.title")} onClose={props.onClose} testId="status-dialog">
      <div className="zw-status-dialog">
        {status === null ? (
          <p className="zw-dialog-loading">{t("statusDialog.loading")}</p>
        ) : (
          <dl className="zw-status-rows">
            {statusRows(status, t).map((row) => (
              <div key={row.id} className="zw-status-row" data-testid={`status-row-${row.id}`}>
                <dt>{row.label}</dt>
                <dd>{row.value}</dd>
              </div>
            ))}
          </dl>
        )}

        {message ? (
          <p className="zw-status-update-message" data-testid="status-update-message" role="status">
            {message}
          </p>
        ) : null}

        {plan ? (
          <section className="zw-confirm-panel" data-testid="update-confirm-panel">
            <h3>{t("statusDialog.installUpdateTitle", { version: str(plan.version) || t("statusDialog.newVersion") })}</h3>
            <p>{str(plan.target_path) || t("statusDialog.updatePlanned")}</p>
            <div className="zw-dialog-buttons">
              <button type="button" className="zw-btn" onClick={() => setPlan(null)}>
                {t("statusDialog.cancel")}
              </button>
              <button type="button" className="zw-btn zw-btn-primary" disabled={working} onClick={() => void installUpdate()}>
                {t("statusDialog.installNow")}
              </button>
            </div>
          </section>
        ) : null}

        {cleanupPlan ? (
          <section className="zw-confirm-panel" data-testid="cleanup-confirm-panel">
            <h3>{t("statusDialog.cleanupTitle")}</h3>
            <p>{t("statusDialog.cleanupFound", { count: cleanupCount })}</p>
            <div className="zw-dialog-buttons">
              <button type="button" className="zw-btn" onClick={() => setCleanupPlan(null)}>
                {t("statusDialog.cancel")}
              </button>
              <button type="button" className="zw-btn" disabled={working} onClick={() => void runCleanup("restore_original")}>
                {t("statusDialog.restoreOriginal")}
              </button>
              <button
                type="button"
                className="zw-btn zw-btn-primary"
                disabled={working}
                onClick={() => void runCleanup("remove_managed_only")}
              >
                {t("statusDialog.removeLinesOnly")}
              </button>
            </div>
          </section>
        ) : null}

        <div className="zw-dialog-buttons zw-status-actions">
          <button type="button" className="zw-btn" onClick={() => void runCheck()}>
            {t("statusDialog.checkUpdates")}
          </button>
          {available ? (
            <button type="button" className="zw-btn zw-btn-primary" onClick={() => void planUpdate()}>
              {t("statusDialog.planUpdate")}
            </button>
          ) : null}
          <button type="button" className="zw-btn" onClick={() => void exportDiagnostics()}>
            {t("statusDialog.exportDiagnostics")}
          </button>
          <button type="button" className="zw-btn" onClick={() => void exportBackup()}>
            {t("statusDialog.exportBackup")}
          </button>
          <button type="button" className="zw-btn" onClick={() => void loadCleanupPlan()}>
            {t("statusDialog.cleanup")}
          </button>
        </div>

        <p className="zw-dialog-hint" data-testid="status-export-privacy-hint">
          {t("statusDialog.privacyHint")}
        </p>

        {settings ? (
          <label className="zw-dialog-check">
            <input
              type="checkbox"
              checked={settings.auto_check_enabled === true}
              disabled={working}
              onChange={(event) => void toggleAutoCheck(event.target.checked)}
            />
            {t("statusDialog.autoCheckLabel")}
          </label>
        ) : null}
      </div>
    </ModalDialog>
  );
}
