import { useLanguage } from "../i18n";
import { fileNames, STATUS_GLYPH, type DisplayStatus } from "./status";

export interface StatusLineProps {
  status: DisplayStatus;
  program: string;
  driftedFiles?: readonly string[];
}

/** The zone's state in one line, with the drifted files or the install hint below. */
export function StatusLine({ status, program, driftedFiles = [] }: StatusLineProps) {
  const { t } = useLanguage();
  let detail: string | null = null;
  if (status === "external" && driftedFiles.length > 0) {
    detail = t("statusLine.externalFiles", { files: fileNames(driftedFiles).join(", ") });
  } else if (status === "notInstalled") {
    detail = t("statusLine.notInstalledHint");
  }
  return (
    <div className={`zw-status-line status-${status}`} data-status={status} aria-live="polite">
      <span className="zw-status-glyph">
        {STATUS_GLYPH[status]}
      </span>{" "}
      <span className="zw-status-text">{t(`statusLine.${status}`, { program })}</span>
      {detail !== null && <div className="zw-status-detail">{detail}</div>}
    </div>
  );
}
