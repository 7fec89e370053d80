// What an update check's reply means for the status dialog and for the shell's update pill.
import { isObject, str } from "../../design/values";
import type { TextLookup } from "../../i18n";

export interface UpdateOutcome {
  available: boolean;
  version: string | null;
  message: string;
  /** The version the shell learns; null clears a known one. */
  reported: string | null;
  /** An offline reply leaves what the shell knows as it is. */
  report: boolean;
}

export function updateOutcome(reply: unknown, t: TextLookup): UpdateOutcome {
  const r = isObject(reply) ? reply : {};
  const statusMessage = str(r.status_message) || null;
  if (r.is_offline === true) {
    return {
      available: false,
      version: null,
      message: statusMessage ?? t("statusDialog.offline"),
      reported: null,
      report: false,
    };
  }
  const available = r.update_available === true;
  const version = str(r.latest_version) || null;
  const message =
    available && version ? t("statusDialog.updateAvailable", { version }) : (statusMessage ?? t("statusDialog.upToDate"));
  return { available, version, message, reported: available ? version : null, report: true };
}
