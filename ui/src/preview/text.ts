// Terminal column widths of texts, so box edges and aligned keys line up in the stage.
import { DOUBLE_WIDTH, MARK, PICTOGRAPHIC, SPACING_MARK, ZERO_WIDTH } from "./displayWidthTable";

// The same measures as the fetch wrapper's, from the same Unicode data: terminals disagree on the
// columns of some texts, so every box, fill and cut is measured as the terminal the draft is for
// draws it (each was seen with the width probe, which reads the cursor column back).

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

/**
 * The terminals' measures. cells: each code point its own width, zero-width ones in the cell
 * before (alacritty 0.11, foot 1.13, terminator; also the most common rule, so any other
 * terminal); tmux: cells, and a character other than ASCII after a zero-width joiner shares its
 * cell (tmux 3.3a); kitty 0.26.5 and konsole 22.12 as seen; wezterm and ghostty by their
 * documented defaults: grapheme clusters, only ghostty honouring presentation selectors.
 */
export type TerminalWidths = "cells" | "tmux" | "kitty" | "konsole" | "wezterm" | "ghostty";

export function terminalWidthsFor(terminalId: string): TerminalWidths {
  const id = terminalId.toLowerCase();
  return id === "tmux" || id === "kitty" || id === "konsole" || id === "wezterm" || id === "ghostty" ? id : "cells";
}

const TAB_STOP = 8;
const ZWJ = 0x200d;
const VS15 = 0xfe0e;
const VS16 = 0xfe0f;
const isSpacingMark = (cp: number) => within(SPACING_MARK, cp);
const isMark = (cp: number) => within(MARK, cp);
const isEmojiModifier = (cp: number) => cp >= 0x1f3fb && cp <= 0x1f3ff;
const isJamoVowelOrFinal = (cp: number) => (cp >= 0x1160 && cp <= 0x11ff) || (cp >= 0xd7b0 && cp <= 0xd7ff);
const isJamoLead = (cp: number) => (cp >= 0x1100 && cp <= 0x115f) || (cp >= 0xa960 && cp <= 0xa97f);

/** A code point's own columns in a terminal that measures code point by code point. */
function ownWidth(cp: number, widths: TerminalWidths): number {
  const base = codePointWidth(cp);
  switch (widths) {
    case "cells":
    case "tmux":
      if (isSpacingMark(cp)) return 1;
      return isJamoVowelOrFinal(cp) ? 0 : base;
    case "kitty":
      if (isSpacingMark(cp) || isEmojiModifier(cp) || cp === 0xad || cp === 0x1160) return 0;
      return isRegional(cp) ? 2 : base;
    case "konsole":
      if (isSpacingMark(cp)) return 1;
      return isRegional(cp) || isJamoVowelOrFinal(cp) ? 2 : base;
    default:
      return base;
  }
}

interface Unit {
  text: string;
  width: number;
}

/** The text in the cell groups that terminal draws, with their columns; a tab reaches the next stop. */
export function drawingUnits(text: string, widths: TerminalWidths = "ghostty", column = 0): Unit[] {
  const out: Unit[] = [];
  let at = column;
  const push = (t: string, w: number) => {
    out.push({ text: t, width: w });
    at += w;
  };
  if (widths === "ghostty" || widths === "wezterm") {
    for (const cluster of graphemes(text)) {
      if (cluster === "\t") push(cluster, TAB_STOP - (at % TAB_STOP));
      else push(cluster, widths === "ghostty" ? clusterWidth(cluster) : clusterWidth(cluster.replace(/[\ufe0e\ufe0f]/gu, "")));
    }
    return out;
  }
  const cps = Array.from(text, (ch) => ch.codePointAt(0) ?? 0);
  for (let i = 0; i < cps.length; ) {
    const first = cps[i];
    if (first === 0x09) {
      push("\t", TAB_STOP - (at % TAB_STOP));
      i++;
      continue;
    }
    let width = ownWidth(first, widths);
    if (widths === "konsole" && i === 0 && isSpacingMark(first)) width = 0;
    let singleRegional = isRegional(first);
    const syllable = isJamoLead(first);
    let previous = first;
    let j = i + 1;
    for (; j < cps.length && cps[j] !== 0x09; j++) {
      const cp = cps[j];
      let joins = ownWidth(cp, widths) === 0;
      if (widths === "tmux") joins = joins || (previous === ZWJ && cp >= 0x80);
      if (widths === "kitty") {
        const emojiBase = within(PICTOGRAPHIC, first);
        if (cp === VS16 && width === 1 && (emojiBase || isKeycapBase(first))) width = 2;
        if (cp === VS15 && width === 2 && emojiBase) width = 1;
        if (singleRegional && isRegional(cp)) joins = true;
      }
      if (widths === "konsole")
        joins =
          joins ||
          (isSpacingMark(cp) && isMark(previous)) ||
          (previous === ZWJ && within(PICTOGRAPHIC, cp)) ||
          (isEmojiModifier(cp) && within(PICTOGRAPHIC, previous)) ||
          (singleRegional && isRegional(cp)) ||
          (syllable && isJamoVowelOrFinal(cp));
      if (!joins) break;
      singleRegional = false;
      previous = cp;
    }
    push(String.fromCodePoint(...cps.slice(i, j)), width);
    i = j;
  }
  return out;
}

export function displayWidth(text: string, widths: TerminalWidths = "ghostty", column = 0): number {
  let width = 0;
  for (const u of drawingUnits(text, widths, column)) width += u.width;
  return width;
}

/** The text with every tab replaced by the spaces to its next stop. */
export function expandTabs(text: string, widths: TerminalWidths = "ghostty", column = 0): string {
  if (!text.includes("\t")) return text;
  return drawingUnits(text, widths, column)
    .map((u) => (u.text === "\t" ? " ".repeat(u.width) : u.text))
    .join("");
}

export function padToWidth(text: string, width: number, widths: TerminalWidths = "ghostty"): string {
  return text + " ".repeat(Math.max(0, width - displayWidth(text, widths)));
}

/** Puts `ch` over whatever starts at `column`; a line too short keeps its text. */
export function replaceAtColumn(line: string, column: number, ch: string, widths: TerminalWidths = "ghostty"): string {
  let at = 0;
  let out = "";
  let done = false;
  for (const u of drawingUnits(line, widths)) {
    if (!done && at === column) {
      out += ch;
      done = true;
    } else out += u.text;
    at += u.width;
  }
  return out;
}

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
