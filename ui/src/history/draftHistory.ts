import { ZONES, zoneChanged, type ZoneId } from "../design/compare";
import type { WorkingDesign } from "../design/record";
import { isObject } from "../design/values";
import { zoneDiffersFromLive } from "./liveMarks";

export const HISTORY_LIMIT = 100;

export interface DraftHistory<T = WorkingDesign> {
  past: T[];
  future: T[];
}

export const emptyHistory = <T = WorkingDesign>(): DraftHistory<T> => ({ past: [], future: [] });

export function push<T>(h: DraftHistory<T>, record: T): DraftHistory<T> {
  return { past: [...h.past, record].slice(-HISTORY_LIMIT), future: [] };
}

export interface StepResult<T> {
  target: T;
  history: DraftHistory<T>;
}

export function undo<T>(h: DraftHistory<T>, current: T): StepResult<T> | null {
  if (h.past.length === 0) return null;
  return {
    target: h.past[h.past.length - 1],
    history: { past: h.past.slice(0, -1), future: [current, ...h.future].slice(0, HISTORY_LIMIT) },
  };
}

export function redo<T>(h: DraftHistory<T>, current: T): StepResult<T> | null {
  if (h.future.length === 0) return null;
  return {
    target: h.future[0],
    history: { past: [...h.past, current].slice(-HISTORY_LIMIT), future: h.future.slice(1) },
  };
}

export const canUndo = <T>(h: DraftHistory<T>) => h.past.length > 0;
export const canRedo = <T>(h: DraftHistory<T>) => h.future.length > 0;

const CHANGED_STATES = ["draft_changed", "drifted"];
const SYNC_KEYS: Record<ZoneId, string> = {
  background: "window",
  fontCursor: "font",
  logo: "logo",
  sysinfo: "sysinfo",
  prompt: "prompt",
};

/**
 * Whether a zone counts as changed: the backend's sync state of the zone when it is known, else
 * the page's own comparison. The step dots and the changed-zone count both ask this, so they
 * never disagree.
 */
export function zoneCountsAsChanged(
  zone: ZoneId,
  syncZones: Record<string, unknown> | null | undefined,
  design: WorkingDesign | null | undefined,
  baseline: WorkingDesign | null | undefined,
): boolean {
  const entry = isObject(syncZones) ? syncZones[SYNC_KEYS[zone]] : undefined;
  if (isObject(entry) && typeof entry.state === "string") {
    if (!CHANGED_STATES.includes(entry.state)) return false;
    if (entry.state !== "draft_changed" || !design) return true;
    return !sharesFile(zone, entry, syncZones!) || ownChange(zone, design, baseline);
  }
  return !!design && zoneChanged(zone, design, baseline);
}

/** The zone differs from the live system, or from the state it was entered or applied in. */
const ownChange = (zone: ZoneId, design: WorkingDesign, baseline: WorkingDesign | null | undefined) =>
  zoneDiffersFromLive(zone, design.source) || zoneChanged(zone, design, baseline);

/**
 * Another changed zone is written to one of this zone's files: the file's change tells neither
 * zone apart, so each is marked only for a change the page sees in it. A file that would only be
 * written anew in the program's own form (a look just taken over) marks nothing.
 */
function sharesFile(zone: ZoneId, entry: Record<string, unknown>, syncZones: Record<string, unknown>): boolean {
  const files = Array.isArray(entry.files) ? entry.files : [];
  return ZONES.some((other) => {
    if (other === zone) return false;
    const e = syncZones[SYNC_KEYS[other]];
    return isObject(e) && e.state === "draft_changed" && Array.isArray(e.files) && e.files.some((f) => files.includes(f));
  });
}

/** The number of zones that count as changed (the sync state keyed by zone, or null). */
export function changedZoneCount(
  syncZones: Record<string, unknown> | null | undefined,
  design: WorkingDesign | null | undefined,
  baseline: WorkingDesign | null | undefined,
): number {
  return ZONES.filter((zone) => zoneCountsAsChanged(zone, syncZones, design, baseline)).length;
}
