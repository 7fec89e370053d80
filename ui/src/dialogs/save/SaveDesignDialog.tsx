import "../systemDialogs.css";
import "../designDialogs.css";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { DESIGN_NAME_MAX_CHARS, designNameLength } from "../../design/record";
import { errorText } from "../../errors";
import { useLanguage } from "../../i18n";
import { ModalDialog } from "../ModalDialog";

export interface SaveDesignDialogProps {
  open: boolean;
  defaultName: string;
  onClose: () => void;
  /** The saved design the working design was loaded from, or none. */
  loadedDesignName: string | null;
  /** Both reject on failure; the dialog shows the failure in its own line. */
  onSaveAsNew: (name: string) => Promise<void>;
  onSaveIntoExisting: () => Promise<void>;
}

export function SaveDesignDialog(props: SaveDesignDialogProps) {
  const { t } = useLanguage();
  const [name, setName] = useState(props.defaultName);
  const [failure, setFailure] = useState("");
  const [working, setWorking] = useState(false);
  const busy = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    if (!props.open) return;
    setName(latest.current.defaultName);
    setFailure("");
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open]);

  const run = async (work: () => Promise<void>) => {
    if (busy.current) return;
    busy.current = true;
    setWorking(true);
    setFailure("");
    try {
      await work();
      latest.current.onClose();
    } catch (error) {
      setFailure(errorText(error, t));
    } finally {
      busy.current = false;
      setWorking(false);
    }
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === "" || tooLong) return;
    void run(() => latest.current.onSaveAsNew(trimmed));
  };

  const length = designNameLength(name);
  const tooLong = length > DESIGN_NAME_MAX_CHARS;
  const into = props.loadedDesignName;
  const submitText = working ? t("saveDialog.saving") : into !== null ? t("saveDialog.saveAsNew") : t("saveDialog.save");
  return (
    <ModalDialog
      open={props.open}
      title={t("saveDialog.title")}
      onClose={props.onClose}
      testId="save-design-dialog"
      initialFocus={field}
    >
      <form className="zw-save-form" onSubmit={submit}>
        <label className="zw-field">
          <span>{t("saveDialog.nameAria")}</span>
          <input
            ref={field}
            type="text"
            value={name}
            placeholder={t("saveDialog.placeholder")}
            onChange={(event) => setName(event.target.value)}
            aria-invalid={tooLong}
            aria-describedby="save-design-name-rule"
          />
        </label>
        {/* Outside the label: the rule describes the field and is no part of its name. */}
        <span id="save-design-name-rule" className={tooLong ? "zw-dialog-warning" : "zw-dialog-hint"} data-testid="save-design-name-rule">
          {`${t("saveDialog.nameRule", { count: DESIGN_NAME_MAX_CHARS })} ${t("saveDialog.nameCounter", { count: length, total: DESIGN_NAME_MAX_CHARS })}`}
        </span>
        <p className="zw-dialog-warning" role="alert" data-testid="save-design-error">
          {failure}
        </p>
        <div className="zw-dialog-buttons">
          {into !== null ? (
            <button
              type="button"
              className="zw-btn zw-btn-primary"
              disabled={working}
              onClick={() => void run(() => latest.current.onSaveIntoExisting())}
            >
              {t("saveDialog.saveInto", { name: into })}
            </button>
          ) : null}
          <button type="submit" className={into !== null ? "zw-btn" : "zw-btn zw-btn-primary"} disabled={working || name.trim() === "" || tooLong}>
            {submitText}
          </button>
        </div>
      </form>
    </ModalDialog>
  );
}
