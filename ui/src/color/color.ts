import type { WorkingDesign } from "../design/record";

export type Rgb = readonly [number, number, number];

/** The smallest ratio that counts as readable. */
export const PASSING_RATIO = 4.5;
/** Repair aims at the stronger goal first and falls back to the passing one. */
const REPAIR_GOALS = [7, PASSING_RATIO] as const;
const SEARCH_HALVINGS = 24;
const RAISE_STEP = 0.005;

const COLOUR_TEXT = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i;

/** The channels of a colour text, or null when it is no colour. */
export function parseColor(text: unknown): Rgb | null {
  if (typeof text !== "string") return null;
  const found = COLOUR_TEXT.exec(text.trim());
  if (!found) return null;
  const digits = found[1].length === 3 ? [...found[1]].map((d) => d + d).join("") : found[1];
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)) as unknown as Rgb;
}

function parseSixDigits(text: unknown): Rgb | null {
  return typeof text === "string" && /^#?[0-9a-f]{6}$/i.test(text.trim()) ? parseColor(text) : null;
}

function roundChannels(rgb: Rgb): Rgb {
  return rgb.map((v) => Math.min(255, Math.max(0, Math.round(v)))) as unknown as Rgb;
}

/** "#rrggbb" in lower case, each channel rounded and clamped to 0–255. */
export function formatColor(rgb: Rgb): string {
  return "#" + roundChannels(rgb).map((v) => v.toString(16).padStart(2, "0")).join("");
}

/** The colour in output form, or null when it is no colour. */
export function normalizeColor(text: unknown): string | null {
  const rgb = parseColor(text);
  return rgb ? formatColor(rgb) : null;
}

/** Six hexadecimal digits with or without "#" in output form, or null; three digits are no colour here. */
export function normalizeSixDigitColor(text: unknown): string | null {
  const rgb = parseSixDigits(text);
  return rgb ? formatColor(rgb) : null;
}

function channelLight(v: number): number {
  const c = v / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

function rgbLuminance(rgb: Rgb): number {
  return 0.2126 * channelLight(rgb[0]) + 0.7152 * channelLight(rgb[1]) + 0.0722 * channelLight(rgb[2]);
}

/** Relative luminance 0–1, or null when it is no colour. */
export function luminance(colour: unknown): number | null {
  const rgb = parseColor(colour);
  return rgb ? rgbLuminance(rgb) : null;
}

function luminanceRatio(a: number, b: number): number {
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

/** Contrast ratio 1–21 of two colours, or null when either is no colour. */
export function ratio(a: unknown, b: unknown): number | null {
  const la = luminance(a);
  const lb = luminance(b);
  return la === null || lb === null ? null : luminanceRatio(la, lb);
}

export function passes(value: number | null | undefined): boolean {
  return typeof value === "number" && value >= PASSING_RATIO;
}

/** The ratio cut to one decimal with a comma, the same in both languages. */
/** The ratio cut to one decimal, with the decimal sign of the page's language (German by default). */
export function ratioText(value: number, language: string = "de"): string {
  const text = (Math.trunc(value * 10) / 10).toFixed(1);
  return language.startsWith("en") ? text : text.replace(".", ",");
}

function blend(rgb: Rgb, target: number, fraction: number): Rgb {
  return rgb.map((c) => c + (target - c) * fraction) as unknown as Rgb;
}

/**
 * The colour moved towards white or black just far enough to reach 7, else 4.5, against the
 * background; pure white or black when neither can be reached.
 */
export function repair(bg: unknown, colour: unknown): string | null {
  const back = parseColor(bg);
  const own = parseColor(colour);
  if (!back || !own) return null;
  const lb = rgbLuminance(back);
  // Judged in output form, so the colour that is shown is the one that reaches the goal.
  const reaches = (rgb: Rgb, goal: number) => luminanceRatio(lb, rgbLuminance(roundChannels(rgb))) >= goal;
  if (reaches(own, PASSING_RATIO)) return formatColor(own);

  const target = 1.05 / (lb + 0.05) >= (lb + 0.05) / 0.05 ? 255 : 0;
  for (const goal of REPAIR_GOALS) {
    if (!reaches(blend(own, target, 1), goal)) continue;
    let low = 0;
    let high = 1;
    for (let i = 0; i < SEARCH_HALVINGS; i++) {
      const middle = (low + high) / 2;
      if (reaches(blend(own, target, middle), goal)) high = middle;
      else low = middle;
    }
    let fraction = high;
    while (!reaches(blend(own, target, fraction), goal) && fraction < 1) fraction = Math.min(1, fraction + RAISE_STEP);
    return formatColor(blend(own, target, fraction));
  }
  return formatColor(blend(own, target, 1));
}

export const CONTRAST_CHECK_IDS = [
  "text",
  "cursor",
  "logo",
  "sysinfoKeys",
  "sysinfoValues",
  "frame",
  "accent",
  "segments",
] as const;
export type ContrastCheckId = (typeof CONTRAST_CHECK_IDS)[number];

export interface ContrastResult {
  id: ContrastCheckId;
  /** The smallest ratio among the check's colours. */
  ratio: number;
  passes: boolean;
}

type ContrastDesign = Pick<
  WorkingDesign,
  | "bg"
  | "fg"
  | "cursorColor"
  | "showLogo"
  | "logoStyle"
  | "logoColor"
  | "showSysinfo"
  | "sysinfoColor"
  | "valueColor"
  | "groupBox"
  | "groupColors"
  | "accent"
  | "separator"
  | "segments"
  | "segColors"
>;

const isSet = (v: string | null | undefined): v is string => typeof v === "string" && v !== "";

function shownSegmentColours(design: ContrastDesign): { id: string; colour: string }[] {
  return design.segments.flatMap((id) => {
    const colour = design.segColors[id];
    return isSet(colour) ? [{ id, colour }] : [];
  });
}

/** The colours each present check compares against the background, in check order. */
function checkColours(design: ContrastDesign): [ContrastCheckId, string[]][] {
  const checks: [ContrastCheckId, string[]][] = [["text", [design.fg]]];
  if (isSet(design.cursorColor)) checks.push(["cursor", [design.cursorColor]]);
  if (design.showLogo && design.logoStyle !== "image" && isSet(design.logoColor)) checks.push(["logo", [design.logoColor]]);
  if (design.showSysinfo && isSet(design.sysinfoColor)) checks.push(["sysinfoKeys", [design.sysinfoColor]]);
  if (design.showSysinfo && isSet(design.valueColor)) checks.push(["sysinfoValues", [design.valueColor]]);
  const groupColours = design.groupColors.filter(isSet);
  if (design.showSysinfo && isSet(design.groupBox) && design.groupBox !== "none" && groupColours.length > 0) {
    checks.push(["frame", groupColours]);
  }
  if (isSet(design.accent)) checks.push(["accent", [design.accent]]);
  const segmentColours = shownSegmentColours(design);
  if ((!isSet(design.separator) || design.separator === "none") && segmentColours.length > 0) {
    checks.push(["segments", segmentColours.map((s) => s.colour)]);
  }
  return checks;
}

/** Every present check with at least one real colour: its smallest ratio and whether it passes. */
export function evaluate(design: ContrastDesign): ContrastResult[] {
  return checkColours(design).flatMap(([id, colours]) => {
    const ratios = colours.map((c) => ratio(design.bg, c)).filter((r): r is number => r !== null);
    if (ratios.length === 0) return [];
    const smallest = Math.min(...ratios);
    return [{ id, ratio: smallest, passes: passes(smallest) }];
  });
}

const SINGLE_COLOUR_FIELDS = {
  text: "fg",
  cursor: "cursorColor",
  logo: "logoColor",
  sysinfoKeys: "sysinfoColor",
  sysinfoValues: "valueColor",
  accent: "accent",
} as const;

export type ContrastRepair = Partial<Pick<WorkingDesign, "fg" | "cursorColor" | "logoColor" | "sysinfoColor" | "valueColor" | "accent" | "groupColors" | "segColors">>;

/** The update that repairs every failing check; a colour is touched only when it fails itself. */
export function repairAll(design: ContrastDesign): ContrastRepair {
  const failsAlone = (colour: string) => {
    const r = ratio(design.bg, colour);
    return r !== null && !passes(r);
  };
  const repaired = (colour: string) => (failsAlone(colour) ? (repair(design.bg, colour) ?? colour) : colour);
  const update: ContrastRepair = {};
  for (const check of evaluate(design)) {
    if (check.passes) continue;
    if (check.id === "frame") {
      update.groupColors = design.groupColors.map(repaired);
    } else if (check.id === "segments") {
      const colours = { ...design.segColors };
      for (const { id, colour } of shownSegmentColours(design)) colours[id] = repaired(colour);
      update.segColors = colours;
    } else {
      const field = SINGLE_COLOUR_FIELDS[check.id];
      const fixed = repair(design.bg, design[field]);
      if (fixed !== null) update[field] = fixed;
    }
  }
  return update;
}

export function isLight(colour: unknown): boolean {
  const l = luminance(colour);
  return l !== null && l > 0.179;
}

/** Dark or light text that stays readable on a coloured pill. */
export function readableTextColor(background: unknown): string {
  if (typeof background !== "string" || !/^#[0-9a-f]{6}$/i.test(background)) return "#eeeeee";
  const [r, g, b] = parseColor(background)!;
  return 0.299 * r + 0.587 * g + 0.114 * b > 150 ? "#11141a" : "#eeeeee";
}

export function complement(colour: unknown): string {
  const rgb = parseSixDigits(colour);
  return rgb ? formatColor(rgb.map((v) => 255 - v) as unknown as Rgb) : "#56b6c2";
}

/** Line colours from `from` to `to` over `lines` lines, in at most 9 steps. */
export function gradient(lines: number, from: string, to?: string | null): string[] {
  const count = Math.max(0, Math.floor(lines));
  const start = parseSixDigits(from);
  const end = parseSixDigits(to);
  if (!to || count <= 1 || !start || !end) return Array.from({ length: count }, () => from);
  const steps = Math.min(count, 9);
  return Array.from({ length: count }, (_, line) => {
    const fraction = Math.floor((line * steps) / count) / (steps - 1);
    return formatColor(start.map((c, k) => c + (end[k] - c) * fraction) as unknown as Rgb);
  });
}
