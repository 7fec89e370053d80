// What the restore preview and the backup-file inspection say, read from the backend's replies.
import { isObject, num, str } from "../../design/values";
import type { TextLookup } from "../../i18n";

type Entry = Record<string, unknown>;

const entries = (value: unknown): Entry[] => (Array.isArray(value) ? value.filter(isObject) : []);

/** The first `limit` items joined by ", ", with " …" when more were left out. */
export function shortList(items: readonly string[], limit: number): string {
  const shown = items.slice(0, limit).join(", ");
  return items.length > limit ? `${shown} …` : shown;
}

export interface PreviewText {
  /** The value of the "Affected files" row. */
  counts: string;
  drift: string | null;
  warnings: string[];
  /** "Affected:" and the changed files, when any change. */
  changed: string | null;
  note: string;
}

export function previewText(reply: unknown, t: TextLookup): PreviewText {
  const preview = isObject(reply) ? reply : {};
  const files = entries(preview.files);
  const changedFiles = files.filter((file) => file.diff_kind !== "identical");
  const changed = num(preview.changed_files_count) ?? changedFiles.length;
  const total = num(preview.total_files) ?? files.length;
  const drift = num(preview.external_drift_count) ?? 0;
  const warnings = Array.isArray(preview.warnings) ? preview.warnings.filter((w): w is string => typeof w === "string") : [];
  // Each component once: one name stands for all of its files.
  const names = [...new Set(changedFiles.map((file) => str(file.component) || str(file.path) || ""))];
  return {
    counts: t("backupDialog.changedOfTotal", { changed, count: total }),
    drift: drift > 0 ? t("backupDialog.externalDrift", { count: drift }) : null,
    warnings: warnings.slice(0, 3),
    changed: names.length > 0 ? `${t("backupDialog.affected")} ${shortList(names, 5)}` : null,
    note: t("backupDialog.snapshotBeforeRestore"),
  };
}

export interface InspectionText {
  /** The value of the "Contained files" row. */
  contained: string;
  skipped: string | null;
  missing: string | null;
  preview: PreviewText;
}

export function inspectionText(reply: unknown, t: TextLookup): InspectionText {
  const inspection = isObject(reply) ? reply : {};
  const skipped = entries(inspection.skipped).map((entry) => str(entry.path) ?? "");
  const missing = entries(inspection.missing).map((entry) => {
    const name = str(entry.name) ?? "";
    const before = str(entry.version_before);
    return before ? `${name} (${before})` : name;
  });
  return {
    contained: t("backupDialog.restorableFiles", { count: num(inspection.file_count) ?? 0 }),
    skipped:
      skipped.length > 0
        ? `${t("backupDialog.skippedFiles", { count: skipped.length })} ${shortList(skipped, 3)}`
        : null,
    missing:
      missing.length > 0
        ? `${t("backupDialog.missingHere")} ${missing.join(", ")}${t("backupDialog.missingInstallHint")}`
        : null,
    preview: previewText(inspection.preview, t),
  };
}

/** The first 10 characters of a stored date or date-time: the day. */
export const dayOf = (value: unknown): string => (str(value) ?? "").slice(0, 10);

export type RecoveryAction = "rollback" | "finalize" | "abandon";

const KIND_ACTIONS: Record<string, RecoveryAction[]> = {
  complete: ["finalize", "abandon"],
  unconfirmed: ["finalize", "rollback", "abandon"],
  partial: ["rollback", "abandon"],
  nothing_written: ["rollback", "abandon"],
  rollback_interrupted: ["rollback", "abandon"],
  diverged: ["abandon"],
};

/** The actions a candidate offers, the primary first. */
export const kindActions = (kind: string): RecoveryAction[] => KIND_ACTIONS[kind] ?? ["abandon"];

const KIND_KEYS: Record<string, string> = {
  complete: "kind.complete",
  unconfirmed: "kind.unconfirmed",
  partial: "kind.partial",
  nothing_written: "kind.nothingWritten",
  rollback_interrupted: "kind.rollbackInterrupted",
  diverged: "kind.diverged",
};

export const kindDescription = (kind: string, t: TextLookup): string | null =>
  KIND_KEYS[kind] ? t(`backupDialog.${KIND_KEYS[kind]}`) : null;

/** Abandoning these leaves files half changed, so the user is asked first. */
export const abandonAsks = (kind: string): boolean => kind === "partial" || kind === "rollback_interrupted";

const STATE_KEYS: Record<string, string> = {
  desired_content: "fileState.desired",
  snapshot_content: "fileState.snapshot",
  diverged: "fileState.diverged",
};

export const fileStateLabel = (state: string, t: TextLookup): string =>
  STATE_KEYS[state] ? t(`backupDialog.${STATE_KEYS[state]}`) : state;
