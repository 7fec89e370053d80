// The confirmation before the user's files change: the draft's diff and the files changed by
// hand, then one apply; the same frame confirms restoring the original state.
import "../systemDialogs.css";
import "../designDialogs.css";
import "./apply.css";
import { useEffect, useRef, useState } from "react";
import { BackendCommandError, SystemApi, WorkbenchApi } from "../../bridge";
import { isObject } from "../../design/values";
import { errorText } from "../../errors";
import { useLanguage, type TextLookup } from "../../i18n";
import { ModalDialog } from "../ModalDialog";
import {
  applyDiffLineKind,
  changedFiles,
  driftedFilesOf,
  lastPathComponent,
  restoreFiles,
  skippedAreasText,
  usersFilesReplacedOf,
  type DiffFile,
} from "./diff";
import { applyOutcomeText } from "./outcome";

export type ApplyDialogMode = "apply" | "restore";

export interface ApplyDialogProps {
  mode: ApplyDialogMode | null;
  terminalId: string;
  terminalName: string;
  applyAll: boolean;
  onApplyAllChange: (applyAll: boolean) => void;
  /** The drifted files the shell knows from its sync state. */
  driftedFiles: readonly string[];
  onClose: () => void;
  /** The files changed; the message is for the user. */
  onDone: (message: string) => void;
  onError: (error: unknown) => void;
}

type DiffState =
  | { state: "loading" }
  | { state: "ready"; reply: unknown }
  | { state: "failed"; text: string }
  /** A restore before anything was captured: nothing to restore, and nothing went wrong. */
  | { state: "notCaptured" };

const notCaptured = (error: unknown) => error instanceof BackendCommandError && error.kind === "ist_state_missing";

export function ApplyDialog(props: ApplyDialogProps) {
  const { t } = useLanguage();
  const { mode, terminalId, applyAll } = props;
  const latest = useRef(props);
  latest.current = props;

  // The Konsole box is checked again for every new mode or terminal.
  const boxKey = `${mode}|${terminalId}`;
  const [box, setBox] = useState({ key: boxKey, checked: true });
  if (box.key !== boxKey) setBox({ key: boxKey, checked: true });
  const konsoleBox = box.key === boxKey ? box.checked : true;
  const konsoleApplies = terminalId === "konsole" || applyAll;
  const konsoleArg = konsoleApplies ? konsoleBox : undefined;

  // A diff counts only for the state it was asked for: until the newest one arrives it is loading.
  const diffKey = JSON.stringify([mode, terminalId, applyAll, konsoleArg]);
  const [answered, setAnswered] = useState<{ key: string; diff: DiffState }>({ key: "", diff: { state: "loading" } });
  const diff: DiffState = answered.key === diffKey ? answered.diff : { state: "loading" };
  const request = useRef(0);
  const [working, setWorking] = useState(false);
  const busy = useRef(false);

  useEffect(() => {
    if (mode === null) return;
    const mine = ++request.current;
    const asked = mode === "restore" ? SystemApi.previewRestoreIstState() : WorkbenchApi.previewDraftDiff(terminalId, applyAll, konsoleArg);
    asked.then(
      (reply) => {
        if (mine === request.current) setAnswered({ key: diffKey, diff: { state: "ready", reply } });
      },
      (error: unknown) => {
        if (mine !== request.current) return;
        if (mode === "restore" && notCaptured(error)) {
          setAnswered({ key: diffKey, diff: { state: "notCaptured" } });
          return;
        }
        setAnswered({ key: diffKey, diff: { state: "failed", text: errorText(error, t) } });
        latest.current.onError(error);
      },
    );
    return () => {
      // A newer state or a closing drops this reply.
      request.current++;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [diffKey]);

  const reply = diff.state === "ready" ? diff.reply : null;
  const drifted = driftedFilesOf(reply, props.driftedFiles);
  const usersFiles = mode === "apply" ? usersFilesReplacedOf(reply) : [];
  const files = mode === "restore" ? restoreFiles(reply) : changedFiles(reply, props.terminalName, t);
  const skipped = mode === "apply" ? skippedAreasText(reply, t) : null;
  const nothing =
    mode === "restore"
      ? t("confirm.restoreNothing")
      : isObject(reply) && reply.has_changes === false
        ? t("confirm.noDifferences")
        : null;

  /** Runs the change once; a press while it runs does nothing, a failure keeps the dialog open. */
  const run = async (work: () => Promise<string>) => {
    if (busy.current) return;
    busy.current = true;
    setWorking(true);
    try {
      const message = await work();
      latest.current.onDone(message);
      latest.current.onClose();
    } catch (error) {
      latest.current.onError(error);
    } finally {
      busy.current = false;
      setWorking(false);
    }
  };

  const apply = () =>
    run(async () => {
      const result = await WorkbenchApi.applyDraft(terminalId, applyAll, konsoleArg, drifted.length > 0 ? drifted : undefined);
      return applyOutcomeText(result, t);
    });

  const restore = () =>
    run(async () => {
      await WorkbenchApi.restoreIst(terminalId);
      // The files the dialog listed as changed, not the whole original state written back.
      return t("confirm.restored", { count: files.length });
    });

  const title =
    mode === "restore"
      ? t("confirm.titleRestore", { terminal: props.terminalName })
      : applyAll
        ? t("confirm.titleApplyAll")
        : t("confirm.titleApply", { terminal: props.terminalName });

  return (
    <ModalDialog open={mode !== null} title={title} onClose={props.onClose} testId="apply-dialog">
      {mode === "restore" ? (
        <>
          <p className="zw-dialog-hint">{t("confirm.restoreHint")}</p>
          <DiffBox diff={diff} files={files} nothing={nothing} t={t} />
        </>
      ) : (
        <>
          <p className="zw-dialog-hint">{t("confirm.applyHint")}</p>
          {drifted.length > 0 ? (
            <p className="zw-dialog-warning" role="alert" data-testid="apply-drift-warning">
              {`⚠ ${t("confirm.overwritesForeign", { files: drifted.map(lastPathComponent).join(", ") })}`}
            </p>
          ) : null}
          {usersFiles.map((file) => (
            <p key={file} className="zw-dialog-warning" role="alert" data-testid="apply-users-file">
              {`⚠ ${t("confirm.replacesUsersFile", { file })}`}
            </p>
          ))}
          <label className="zw-dialog-check">
            <input
              type="checkbox"
              checked={applyAll}
              data-testid="apply-all"
              onChange={(event) => props.onApplyAllChange(event.target.checked)}
            />
            {t("confirm.applyAllLabel")}
          </label>
          {konsoleApplies ? (
            <label className="zw-dialog-check">
              <input
                type="checkbox"
                checked={konsoleBox}
                data-testid="apply-konsole-default"
                onChange={(event) => setBox({ key: boxKey, checked: event.target.checked })}
              />
              {t("confirm.konsoleDefaultProfile")}
            </label>
          ) : null}
          {skipped ? (
            <p className="zw-dialog-warning" data-testid="apply-skipped">
              {`⚠ ${skipped}`}
            </p>
          ) : null}
          <DiffBox diff={diff} files={files} nothing={nothing} t={t} />
        </>
      )}
      <div className="zw-dialog-buttons">
        <button type="button" className="zw-btn" onClick={props.onClose}>
          {t("confirm.cancel")}
        </button>
        {mode === "restore" ? (
          <button
            type="button"
            className="zw-btn zw-btn-primary"
            data-testid="apply-restore-now"
            disabled={working || diff.state === "loading" || diff.state === "notCaptured"}
            onClick={() => void restore()}
          >
            {working ? t("confirm.busy") : t("confirm.restoreNow")}
          </button>
        ) : (
          <button
            type="button"
            className="zw-btn zw-btn-primary"
            data-testid="apply-now"
            disabled={working || diff.state !== "ready"}
            onClick={() => void apply()}
          >
            {working ? t("confirm.busy") : t("confirm.applyNow")}
          </button>
        )}
      </div>
    </ModalDialog>
  );
}

/** The diff's box in both modes: a note while it loads, the failure, the files, else what an empty list means. */
function DiffBox({ diff, files, nothing, t }: { diff: DiffState; files: DiffFile[]; nothing: string | null; t: TextLookup }) {
  return (
    <div className="zw-apply-diff" data-testid="apply-diff">
      {diff.state === "loading" ? (
        <p className="zw-dialog-hint">{t("confirm.previewLoading")}</p>
      ) : diff.state === "notCaptured" ? (
        <p className="zw-dialog-hint" data-testid="apply-not-captured">
          {t("confirm.restoreNotCaptured")}
        </p>
      ) : diff.state === "failed" ? (
        <p className="zw-dialog-warning" role="alert">
          {`⚠ ${diff.text}`}
        </p>
      ) : files.length === 0 ? (
        nothing ? <p className="zw-dialog-hint">{nothing}</p> : null
      ) : (
        <>
          <p className="zw-apply-count" data-testid="apply-file-count">
            {files.length === 1 ? t("confirm.filesOne") : t("confirm.filesMany", { count: files.length })}
          </p>
          {files.map((file, index) => (
            <FileDiff key={`${index}-${file.title}`} file={file} t={t} />
          ))}
        </>
      )}
    </div>
  );
}

function FileDiff({ file, t }: { file: DiffFile; t: TextLookup }) {
  const [whole, setWhole] = useState(false);
  const shown = whole ? [...file.lines, ...file.moreLines] : file.lines;
  const mark = file.isNew ? t("confirm.newFile") : file.isRemoved ? t("confirm.removedFile") : null;
  return (
    <section className="zw-apply-file" data-testid="apply-file" data-path={file.title}>
      <h3 className="zw-apply-file-title">
        <span data-testid="apply-file-path">{file.title}</span>
        {mark ? (
          <span className="zw-apply-file-mark" data-testid="apply-file-mark">
            {` (${mark})`}
          </span>
        ) : null}
      </h3>
      <pre className="zw-diff">
        {shown.map((line, i) => (
          <div key={i} className={`zw-diff-line zw-diff-${applyDiffLineKind(line)}`}>
            {line}
          </div>
        ))}
      </pre>
      {file.moreLines.length > 0 ? (
        <button type="button" className="zw-btn zw-btn-small" data-testid="apply-file-more" onClick={() => setWhole((w) => !w)}>
          {whole ? t("confirm.fewerLines") : t("confirm.moreLines", { count: file.moreLines.length })}
        </button>
      ) : null}
    </section>
  );
}
