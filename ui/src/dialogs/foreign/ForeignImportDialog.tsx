import "../systemDialogs.css";
import "../designDialogs.css";
import { useEffect, useRef, useState } from "react";
import { SystemApi } from "../../bridge";
import { useLanguage } from "../../i18n";
import { ModalDialog } from "../ModalDialog";
import { useDialogWork } from "../useDialogWork";
import { readInspection, safetyState, shownScriptNotes, shownWarnings, type ForeignInspection } from "./inspection";

export interface ForeignImportDialogProps {
  open: boolean;
  onClose: () => void;
  /** The package is a saved design now: the shell reloads the list and shows the message. */
  onImported: (message: string) => void | Promise<void>;
  onError: (error: unknown) => void;
}

export function ForeignImportDialog(props: ForeignImportDialogProps) {
  const { t } = useLanguage();
  const [path, setPath] = useState<string | null>(null);
  const [inspection, setInspection] = useState<ForeignInspection | null>(null);
  const { act, begin, current, working } = useDialogWork(props.onError);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    begin();
    setPath(null);
    setInspection(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open]);

  const pick = () =>
    act(async (seq) => {
      const picked = await SystemApi.pickForeignPackagePath();
      if (!current(seq) || typeof picked !== "string" || picked === "") return;
      try {
        const reply = await SystemApi.inspectForeignPackage(picked);
        if (!current(seq)) return;
        setPath(picked);
        setInspection(readInspection(reply));
      } catch (error) {
        // A refused package leaves nothing to import.
        if (current(seq)) {
          setPath(null);
          setInspection(null);
        }
        throw error;
      }
    }, true);

  const importPackage = (packagePath: string) =>
    act(async (seq) => {
      await SystemApi.importForeignPackage(packagePath, null);
      if (!current(seq)) return;
      latest.current.onClose();
      await latest.current.onImported(t("foreignImport.imported"));
    }, true);

  const safety = inspection ? safetyState(inspection) : null;
  const canImport = !working && path !== null && inspection !== null && inspection.valid;

  return (
    <ModalDialog open={props.open} title={t("foreignImport.title")} onClose={props.onClose} testId="foreign-import-dialog">
      <div className="zw-dialog-buttons">
        <button type="button" className="zw-btn" disabled={working} onClick={() => void pick()}>
          {t("foreignImport.pick")}
        </button>
      </div>
      {path !== null ? (
        <p className="zw-dialog-code" data-testid="foreign-path">
          {t("foreignImport.file", { path })}
        </p>
      ) : null}
      {inspection && safety ? (
        <>
          <dl className="zw-status-rows">
            <div className="zw-status-row">
              <dt>{t("foreignImport.name")}</dt>
              <dd data-testid="foreign-name">{inspection.sourceName ?? "—"}</dd>
            </div>
            <div className="zw-status-row">
              <dt>{t("foreignImport.safetyCheck")}</dt>
              <dd data-testid="foreign-safety">
                {safety.kind === "invalid"
                  ? t("foreignImport.invalid")
                  : safety.kind === "warning"
                    ? t("foreignImport.warningCount", { count: safety.count })
                    : t("foreignImport.safe")}
              </dd>
            </div>
          </dl>
          {shownWarnings(inspection).map((warning, i) => (
            <p key={`w${i}`} className="zw-dialog-warning" data-testid="foreign-warning">
              {warning}
            </p>
          ))}
          {shownScriptNotes(inspection).map((note, i) => (
            <p key={`s${i}`} className="zw-dialog-warning" data-testid="foreign-script-note">
              {t("foreignImport.scriptNote", { title: note.title, file: note.file })}
            </p>
          ))}
        </>
      ) : null}
      <div className="zw-dialog-buttons">
        <button type="button" className="zw-btn" onClick={props.onClose}>
          {t("common.cancel")}
        </button>
        <button
          type="button"
          className="zw-btn zw-btn-primary"
          disabled={!canImport}
          onClick={() => path !== null && void importPackage(path)}
        >
          {t("foreignImport.importBtn")}
        </button>
      </div>
    </ModalDialog>
  );
}
