// Terminal column widths of texts, so box edges and aligned keys line up in the stage.
import { DOUBLE_WIDTH, PICTOGRAPHIC, ZERO_WIDTH } from "./displayWidthTable";

// The same measure as the fetch wrapper's: columns by grapheme cluster, from the same Unicode data.

const within = (ranges: readonly number[], cp: number) => {
  let lo = 0;
  let hi = ranges.length / 2 - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (cp < ranges[2 * mid]) hi = mid - 1;
    else if (cp > ranges[2 * mid + 1]) lo = mid + 1;
    else return true;
  }
  return false;
};

/** The width of one code point standing alone. */
export function codePointWidth(cp: number): number {
  if (within(ZERO_WIDTH, cp)) return 0;
  return within(DOUBLE_WIDTH, cp) ? 2 : 1;
}

const isRegional = (cp: number) => cp >= 0x1f1e6 && cp <= 0x1f1ff;
const isKeycapBase = (cp: number) => (cp >= 0x30 && cp <= 0x39) || cp === 0x23 || cp === 0x2a;

/**
 * One grapheme cluster's columns: VS16 after an emoji or a keycap base makes it 2, VS15 after an
 * emoji 1; a joined emoji sequence counts as its first character, a regional-indicator pair as one
 * flag of 2; otherwise the widest of its code points (combining marks add nothing).
 */
export function clusterWidth(cluster: string): number {
  const cps = Array.from(cluster, (ch) => ch.codePointAt(0) ?? 0);
  if (cps.length === 0) return 0;
  const first = cps[0];
  const pictographic = within(PICTOGRAPHIC, first);
  if (cps.filter(isRegional).length === 2) return 2;
  if (cps.includes(0xfe0f) && (pictographic || isKeycapBase(first))) return 2;
  if (cps.includes(0xfe0e) && pictographic) return 1;
  if (pictographic) return codePointWidth(first);
  return Math.max(...cps.map(codePointWidth));
}

const segmenter = new Intl.Segmenter(undefined, { granularity: "grapheme" });

export function graphemes(text: string): string[] {
  return Array.from(segmenter.segment(text), (s) => s.segment);
}

export function displayWidth(text: string): number {
  let width = 0;
  for (const cluster of graphemes(text)) width += clusterWidth(cluster);
  return width;
}

export function padToWidth(text: string, width: number): string {
  return text + " ".repeat(Math.max(0, width - displayWidth(text)));
}

/** Puts `ch` over whatever starts at `column`; a line too short keeps its text. */
export function replaceAtColumn(line: string, column: number, ch: string): string {
  let at = 0;
  let out = "";
  let done = false;
  for (const c of graphemes(line)) {
    if (!done && at === column) {
      out += ch;
      done = true;
    } else out += c;
    at += clusterWidth(c);
  }
  return out;
}

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
