// The value rules of the inspector controls, kept apart from the markup so they are checked as tables.
import { normalizeSixDigitColor } from "../../color";
import { strList } from "../../design/values";

/** A typed colour text as the controls hand it on ("#" and six digits, lower case), or null. */
export const normalizeColorText = (text: string): string | null => normalizeSixDigitColor(text);

export const MAX_SUGGESTIONS = 8;

/** Suggestions that are "#" plus six digits, exact duplicates dropped, in their order, at most eight. */
export function colorSuggestions(suggestions: readonly unknown[] | null | undefined): string[] {
  const out: string[] = [];
  for (const entry of suggestions ?? []) {
    if (typeof entry !== "string" || !entry.startsWith("#") || normalizeSixDigitColor(entry) === null) continue;
    if (out.includes(entry)) continue;
    out.push(entry);
    if (out.length === MAX_SUGGESTIONS) break;
  }
  return out;
}

/** A number held to `min` .. `inputMax`; anything that is not a finite number becomes `min`. */
export function clampRange(value: unknown, min: number, inputMax: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return min;
  return Math.min(Math.max(value, min), inputMax);
}

/** The number of a typed range text, or null when it is empty or no number (the field then reverts). */
export function parseRangeText(text: string): number | null {
  const trimmed = text.trim();
  if (!/^[-+]?(\d+(\.\d*)?|\.\d+)([eE][-+]?\d+)?$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

export type DropMark = "before" | "after";

/** How the row under a dragged row is marked: "after" when the dragged row comes from above it. */
export function dropMark(source: number | null, target: number): DropMark | null {
  if (source === target) return null;
  return source !== null && source < target ? "after" : "before";
}

/** The source index of a drop: the remembered one, else the integer the drag carried; null when unusable. */
export function dropSource(remembered: number | null, carried: string, target: number, length: number): number | null {
  const source = remembered ?? (/^\d+$/.test(carried.trim()) ? Number(carried.trim()) : null);
  if (source === null || source === target || source < 0 || source >= length) return null;
  return source;
}

/** Where a group key moves the focus among `count` enabled buttons, or null when it is no moving key. */
export function groupFocusTarget(key: string, current: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowRight":
    case "ArrowDown":
      return current < 0 ? 0 : (current + 1) % count;
    case "ArrowLeft":
    case "ArrowUp":
      return current < 0 ? count - 1 : (current - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

/** Files above this size are refused before they are read. */
export const ZONE_IMPORT_MAX_BYTES = 524_288;

export type ImportZone = "prompt" | "sysinfo";

/** The backend's account of a zone-file import: entry names per outcome. */
export interface ZoneImportResult {
  taken: string[];
  simplified: string[];
  left_out: string[];
}

/** A reply read as an import result; members of the wrong type count as empty. */
export function readZoneImportResult(reply: unknown): ZoneImportResult {
  const record = typeof reply === "object" && reply !== null ? (reply as Record<string, unknown>) : {};
  return {
    taken: strList(record.taken) ?? [],
    simplified: strList(record.simplified) ?? [],
    left_out: strList(record.left_out) ?? [],
  };
}
