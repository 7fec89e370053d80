// A zone's display status and the drift actions its frame offers.
import type { SyncContextValue } from "../shell/SyncContext";
import { zoneDisplayStatus } from "../shell/rules";

export type DisplayStatus = "unchanged" | "same" | "draft" | "applied" | "external" | "notInstalled" | "unknown";

export const STATUS_GLYPH: Record<DisplayStatus, string> = {
  unchanged: "●",
  same: "●",
  draft: "◐",
  applied: "✓",
  external: "⚠",
  notInstalled: "○",
  unknown: "?",
};

/** The zone's own status, used while the sync state does not report it. */
export function ownZoneStatus(dirty: boolean, appliedThisSession: boolean): DisplayStatus {
  if (dirty) return "draft";
  return appliedThisSession ? "applied" : "unchanged";
}

/** The status shown for a zone: from its sync state when there is one, else its own. */
export function displayStatus(syncKey: string, sync: SyncContextValue | null, own: DisplayStatus): DisplayStatus {
  const zone = sync?.zones[syncKey];
  if (!sync || !zone) return own;
  return zoneDisplayStatus(zone.state, sync.appliedThisSession) as DisplayStatus;
}

export type DriftActions =
  | { kind: "accepted"; adopt: () => void }
  | { kind: "drifted"; adopt: () => void; overwrite: () => void }
  | { kind: "resetToSystem"; enabled: boolean; adopt: () => void }
  | { kind: "resetZone"; enabled: boolean };

/** Which drift actions the foot shows, decided in this order. */
export function driftActions(syncKey: string, sync: SyncContextValue | null, status: DisplayStatus, canReset: boolean): DriftActions {
  const zone = sync?.zones[syncKey];
  if (sync && zone && sync.adoptZone) {
    const adopt = () => sync.adoptZone(syncKey);
    if (status === "external") {
      if (sync.acceptedOverwrite.includes(syncKey)) return { kind: "accepted", adopt };
      return { kind: "drifted", adopt, overwrite: () => sync.acceptOverwrite(syncKey) };
    }
    return { kind: "resetToSystem", enabled: zone.state === "draft_changed", adopt };
  }
  return { kind: "resetZone", enabled: canReset };
}

/** The last path component of each file. */
export const fileNames = (files: readonly string[]) => files.map((f) => f.split("/").filter(Boolean).pop() ?? f);
