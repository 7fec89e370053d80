import { changedZones } from "../design/compare";
import type { WorkingDesign } from "../design/record";
import { isObject } from "../design/values";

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

/** Zones with changes: the backend's sync state when known, else the page's own comparison. */
export function changedZoneCount(
  syncState: unknown,
  design: WorkingDesign | null | undefined,
  baseline: WorkingDesign | null | undefined,
): number {
  if (isObject(syncState) && Array.isArray(syncState.zones)) {
    return syncState.zones.filter((z) => isObject(z) && typeof z.state === "string" && CHANGED_STATES.includes(z.state))
      .length;
  }
  if (design && baseline) return changedZones(design, baseline).length;
  return 0;
}
