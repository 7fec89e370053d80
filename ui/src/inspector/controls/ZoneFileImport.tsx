import "./controls.css";
import { useRef, useState } from "react";
import { errorText } from "../../errors";
import { useLanguage } from "../../i18n";
import { DropZone } from "./DropZone";
import { readZoneImportResult, ZONE_IMPORT_MAX_BYTES, type ImportZone, type ZoneImportResult } from "./rules";

export interface ZoneFileImportProps {
  zone: ImportZone;
  /** Hands the file's text to the backend's zone import and returns its result. */
  onImport: (text: string) => Promise<unknown>;
  /** The draft refresh after an import. */
  onDone: () => unknown;
}

const ZONE_TEXTS: Record<ImportZone, { hint: string; dropAria: string; fileHint: string; accept: string }> = {
  prompt: { hint: "fileImport.hintPrompt", dropAria: "fileImport.dropAriaPrompt", fileHint: "starship.toml", accept: ".toml" },
  sysinfo: {
    hint: "fileImport.hintSysinfo",
    dropAria: "fileImport.dropAriaSysinfo",
    fileHint: "fastfetch.jsonc / config.jsonc",
    accept: ".jsonc,.json",
  },
};

/** Reads an own prompt or system-information file into the draft; refusals and failures show inline. */
export function ZoneFileImport(props: ZoneFileImportProps) {
  const { t } = useLanguage();
  const texts = ZONE_TEXTS[props.zone];
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const [warning, setWarning] = useState("");
  const [result, setResult] = useState<(ZoneImportResult & { name: string }) | null>(null);
  const latest = useRef(props);
  latest.current = props;

  const take = async (file: File) => {
    if (running.current) return;
    setWarning("");
    setResult(null);
    if (file.size > ZONE_IMPORT_MAX_BYTES) {
      setWarning(t("fileImport.tooLarge"));
      return;
    }
    running.current = true;
    setBusy(true);
    try {
      const text = await file.text();
      const reply = readZoneImportResult(await latest.current.onImport(text));
      setResult({ ...reply, name: file.name });
      await latest.current.onDone();
    } catch (error) {
      setWarning(errorText(error, t));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <div className="zw-file-import" data-setting-id={`${props.zone}.fileImport`}>
      <div className="zw-file-import-title">{t("fileImport.title")}</div>
      <p className="zw-file-import-hint">{t(texts.hint)}</p>
      <DropZone
        ariaLabel={t(texts.dropAria)}
        fileInputLabel={t("fileImport.fileInput")}
        accept={texts.accept}
        busy={busy}
        onFile={(file) => void take(file)}
      >
        <span className="zw-drop-zone-text">{busy ? t("fileImport.reading") : t("fileImport.drop")}</span>
        <span className="zw-drop-zone-files">{texts.fileHint}</span>
      </DropZone>
      {warning ? (
        <p className="zw-file-import-warning" role="alert">
          {warning}
        </p>
      ) : null}
      {result ? (
        <div className="zw-file-import-result" role="status">
          <p>{t("fileImport.done", { name: result.name, count: result.taken.length })}</p>
          {result.simplified.length > 0 ? <p>{t("fileImport.simplified", { list: result.simplified.join(", ") })}</p> : null}
          {result.left_out.length > 0 ? <p>{t("fileImport.leftOut", { list: result.left_out.join(", ") })}</p> : null}
        </div>
      ) : null}
    </div>
  );
}
