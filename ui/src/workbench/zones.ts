// The five zones of the workbench in their fixed order, and how an active zone id maps to them.
import type { ZoneId as CompareZone } from "../design";

export type WorkbenchZoneId = "background" | "font-cursor" | "logo" | "sysinfo" | "prompt";

export interface WorkbenchZone {
  id: WorkbenchZoneId;
  labelKey: string;
  /** The zone's key in the sync state. */
  syncKey: string;
  /** The zone's change comparator. */
  compare: CompareZone;
  /** The program the status line names; null means the terminal's display name. */
  program: string | null;
  /** The namespace of the zone's own texts (title, help). */
  texts: string;
}

export const WORKBENCH_ZONES: readonly WorkbenchZone[] = [
  { id: "background", labelKey: "zones.background", syncKey: "window", compare: "background", program: null, texts: "windowZone" },
  { id: "font-cursor", labelKey: "zones.fontCursor", syncKey: "font", compare: "fontCursor", program: null, texts: "fontCursorZone" },
  { id: "logo", labelKey: "zones.logo", syncKey: "logo", compare: "logo", program: "Fastfetch", texts: "logoZone" },
  { id: "sysinfo", labelKey: "zones.sysinfo", syncKey: "sysinfo", compare: "sysinfo", program: "Fastfetch", texts: "sysinfoZone" },
  { id: "prompt", labelKey: "zones.prompt", syncKey: "prompt", compare: "prompt", program: "Starship", texts: "promptZone" },
];

export const SEGMENT_PREFIX = "seg-";

/** The zone an active zone id stands for: a clicked prompt segment counts as the prompt zone. */
export function baseZone(active: string | null | undefined): WorkbenchZone | null {
  if (!active) return null;
  const id = active.startsWith(SEGMENT_PREFIX) ? "prompt" : active;
  return WORKBENCH_ZONES.find((z) => z.id === id) ?? null;
}

/** The prompt segment an active zone id selects, or null. */
export function segmentOf(active: string | null | undefined): string | null {
  return active && active.startsWith(SEGMENT_PREFIX) ? active.slice(SEGMENT_PREFIX.length) : null;
}
