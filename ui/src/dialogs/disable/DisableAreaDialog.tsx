import "../systemDialogs.css";
import "../designDialogs.css";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { WorkbenchApi } from "../../bridge";
import { errorText } from "../../errors";
import { useLanguage } from "../../i18n";
import type { CatalogueTerminal } from "../../shell/rules";
import { ModalDialog } from "../ModalDialog";
import { useDialogWork } from "../useDialogWork";
import { changedFileCount, diffLineKind, disableAreas, readDisablePreview, startArea, type DisablePreview } from "./areas";

export interface DisableAreaDialogProps {
  open: boolean;
  terminals: CatalogueTerminal[];
  terminalId: string;
  onClose: () => void;
  /** The area is off: the shell reads the draft again and shows the message. */
  onDone: (message: string) => void;
  onError: (error: unknown) => void;
}

const NEXT_KEYS = ["ArrowRight", "ArrowDown"];
const PREVIOUS_KEYS = ["ArrowLeft", "ArrowUp"];

export function DisableAreaDialog(props: DisableAreaDialogProps) {
  const { t } = useLanguage();
  const areas = disableAreas(props.terminals, t);
  // None while closed, so an opening always starts a preview of its own start area.
  const [area, setArea] = useState<string | null>(null);
  const [preview, setPreview] = useState<DisablePreview | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const { act, begin, current, working } = useDialogWork(props.onError);
  const request = useRef(0);
  const radios = useRef<Array<HTMLButtonElement | null>>([]);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    begin();
    setPreview(null);
    setFailure(null);
    setArea(props.open ? startArea(disableAreas(latest.current.terminals, t), latest.current.terminalId) : null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open]);

  useEffect(() => {
    if (!props.open || area === null) return;
    const mine = ++request.current;
    setPreview(null);
    setFailure(null);
    WorkbenchApi.previewDisableArea(area).then(
      (reply) => {
        if (mine === request.current) setPreview(readDisablePreview(reply));
      },
      (error: unknown) => {
        if (mine !== request.current) return;
        setFailure(errorText(error, t));
        latest.current.onError(error);
      },
    );
    return () => {
      // A closing or a newer selection drops this reply.
      request.current++;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open, area]);

  const choose = (index: number) => {
    const target = areas[(index + areas.length) % areas.length];
    setArea(target.id);
    radios.current[areas.indexOf(target)]?.focus();
  };

  const onRadioKey = (event: KeyboardEvent, index: number) => {
    let next: number | null = null;
    if (NEXT_KEYS.includes(event.key)) next = index + 1;
    else if (PREVIOUS_KEYS.includes(event.key)) next = index - 1;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = areas.length - 1;
    if (next === null) return;
    event.preventDefault();
    choose(next);
  };

  const label = areas.find((a) => a.id === area)?.label ?? area;
  const confirm = (area: string) =>
    act(async (seq) => {
      const reply = await WorkbenchApi.disableArea(area, true);
      if (!current(seq)) return;
      const count = changedFileCount(reply);
      latest.current.onDone(
        count > 0 ? t("disableArea.doneChanged", { area: label, count }) : t("disableArea.doneUnchanged", { area: label }),
      );
      latest.current.onClose();
    }, true);

  const selected = areas.findIndex((a) => a.id === area);
  const canConfirm = !working && failure === null && preview !== null && preview.hasChanges;

  return (
    <ModalDialog open={props.open} title={t("disableArea.title")} onClose={props.onClose} testId="disable-area-dialog">
      <p className="zw-dialog-hint">{t("disableArea.intro")}</p>
      <div className="zw-area-choice" role="radiogroup" aria-label={t("disableArea.chooseArea")}>
        {areas.map((a, index) => (
          <button
            key={a.id}
            ref={(el) => {
              radios.current[index] = el;
            }}
            type="button"
            role="radio"
            aria-checked={a.id === area}
            tabIndex={index === (selected < 0 ? 0 : selected) ? 0 : -1}
            className={a.id === area ? "zw-area-option active" : "zw-area-option"}
            data-area={a.id}
            onClick={() => setArea(a.id)}
            onKeyDown={(event) => onRadioKey(event, index)}
          >
            {a.label}
          </button>
        ))}
      </div>
      <div className="zw-disable-preview" data-testid="disable-area-preview">
        {failure !== null ? (
          <p className="zw-dialog-warning" role="alert">
            {`⚠ ${failure}`}
          </p>
        ) : preview === null ? (
          <p className="zw-dialog-hint">{t("disableArea.loading")}</p>
        ) : (
          <>
            {preview.notice ? (
              <p className="zw-dialog-hint" data-testid="disable-area-notice">
                {preview.notice}
              </p>
            ) : null}
            {preview.hasChanges ? (
              <>
                <p>{t("disableArea.affectedCount", { count: preview.affectedPaths.length })}</p>
                <ul className="zw-disable-paths">
                  {preview.affectedPaths.map((path) => (
                    <li key={path} className="zw-dialog-code">
                      {path}
                    </li>
                  ))}
                </ul>
                {preview.diffLines.length > 0 ? (
                  <pre className="zw-diff">
                    {preview.diffLines.map((line, i) => (
                      <div key={i} className={`zw-diff-line zw-diff-${diffLineKind(line)}`}>
                        {line}
                      </div>
                    ))}
                  </pre>
                ) : null}
              </>
            ) : (
              <p className="zw-dialog-hint">{t("disableArea.nothingActive")}</p>
            )}
          </>
        )}
      </div>
      <div className="zw-dialog-buttons">
        <button type="button" className="zw-btn" disabled={working} onClick={props.onClose}>
          {t("common.cancel")}
        </button>
        <button type="button" className="zw-btn zw-btn-primary" disabled={!canConfirm} onClick={() => area !== null && void confirm(area)}>
          {working ? t("disableArea.working") : t("disableArea.confirm")}
        </button>
      </div>
    </ModalDialog>
  );
}
