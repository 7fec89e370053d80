// The prompt zone's rules: which segments are offered, their names and symbol suggestions, and
// the reset's save arguments.
import { SEGMENT_SAMPLES, catalogueDisplayName, type WorkingDesign } from "../../design";
import { isObject } from "../../design/values";
import { replacingMap } from "../../history/replay";
import type { TextLookup } from "../../i18n";

export const SAMPLE_SEGMENT_IDS = ["user", "dir", "git", "time", "status", "rust"] as const;

export const SYMBOL_SUGGESTIONS: Record<string, readonly string[]> = {
  user: ["\uf007", "\uf2bd", "◆"],
  dir: ["\uf07b", "\uf115", "▸"],
  git: ["\ue725", "\uf418", "⎇"],
  time: ["\uf017", "\uf43a", "◷"],
  status: ["\uf00c", "\uf058", "✓"],
  rust: ["\ue7a8", "\uf013", "⚙"],
};

export const SEPARATORS = [
  ["none", "sepNone"],
  ["rounded", "sepRounded"],
  ["powerline_arrow", "sepPowerline"],
  ["powerline_arrow_spaced", "sepPowerlineSpaced"],
  ["slant", "sepSlant"],
  ["slant_spaced", "sepSlantSpaced"],
] as const;

export const INPUT_CHARACTERS = ["❯", "➜", "λ", "»", "›", "▶"] as const;
export const DEFAULT_INPUT_CHARACTER = "❯";
export const RIGHT_PROMPTS = ["time", "cmd_duration", "status"] as const;

export const isSampleSegment = (id: string) => (SAMPLE_SEGMENT_IDS as readonly string[]).includes(id);

/** The `ui_id` of every chip module of the catalogue, else the six sample segments. */
export function offeredSegments(starshipModules: readonly unknown[]): string[] {
  const out: string[] = [];
  for (const m of starshipModules) {
    if (!isObject(m) || m.is_chip !== true || typeof m.ui_id !== "string") continue;
    if (!out.includes(m.ui_id)) out.push(m.ui_id);
  }
  return out.length > 0 ? out : [...SAMPLE_SEGMENT_IDS];
}

export function segmentName(t: TextLookup, id: string): string {
  return catalogueDisplayName(t, "segment", id, SEGMENT_SAMPLES[id]?.label ?? id);
}

/** The segments without one; null when that would leave none. */
export function withoutSegment(list: readonly string[], id: string): string[] | null {
  const out = list.filter((s) => s !== id);
  return out.length > 0 ? out : null;
}

/** The input character the chips show, and what a choice saves ("❯" is the default: the empty text). */
export const shownInputCharacter = (symbol: string | null) => (symbol === null || symbol === "" ? DEFAULT_INPUT_CHARACTER : symbol);
export const savedInputCharacter = (choice: string) => (choice === DEFAULT_INPUT_CHARACTER ? "" : choice);

/** Colours that say the same: a pick of the colour shown is no edit. */
export const sameColour = (a: string | null | undefined, b: string | null | undefined) =>
  (a ?? "").trim().toLowerCase() === (b ?? "").trim().toLowerCase();

/** The prompt's accent as the page shows it: the input character's own colour, else the design's accent. */
export const shownAccent = (design: Pick<WorkingDesign, "symbolColor" | "accent">) => design.symbolColor ?? design.accent;

/** The colours the reset sends: every current key emptied, overlaid with the baseline's colours. */
export const resetSegColors = replacingMap;

/** The segment symbols the reset sends, or null when there are none. */
export function resetSegmentSymbols(baseline: Pick<WorkingDesign, "segments" | "segmentSymbols">): Record<string, string> | null {
  const out: Record<string, string> = {};
  for (const id of baseline.segments) out[id] = baseline.segmentSymbols[id] ?? "";
  return Object.keys(out).length > 0 ? out : null;
}
