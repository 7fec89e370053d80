// The logo zone's pure rules: kinds, name lists, suggestion cards, counts and the reset's values.
import { ratio, normalizeSixDigitColor } from "../../color";
import type { FetchExtras, WorkingDesign } from "../../design";
import { isObject, num, str } from "../../design/values";

export type LogoKind = "distro" | "generated" | "custom" | "image";

export const IMAGE_PROTOCOLS = ["auto", "kitty", "kitty-direct", "sixel", "chafa"] as const;
export const LOGO_POSITIONS = ["auto", "left", "top", "right"] as const;
export const SUGGESTION_WIDTH = 44;
export const MAX_DISTRO_MATCHES = 10;
export const MAX_BUILTIN_BUTTONS = 12;
export const MAX_LINE_COLOR_INPUTS = 12;
export const LOW_CONTRAST_RATIO = 2;
/** What the backend reads as "no spin tilt". */
export const NO_SPIN_TILT = -32768;

export function derivedKind(logoStyle: string): LogoKind {
  if (logoStyle === "image") return "image";
  if (logoStyle === "custom") return "custom";
  if (logoStyle === "generated" || logoStyle === "block" || logoStyle === "emblem") return "generated";
  return "distro";
}

/** Trimmed, blank ones dropped, the first of duplicates kept. */
export function cleanLogoNames(reply: unknown): string[] {
  if (!Array.isArray(reply)) return [];
  const seen = new Set<string>();
  for (const entry of reply) {
    if (typeof entry !== "string") continue;
    const name = entry.trim();
    if (name !== "") seen.add(name);
  }
  return [...seen];
}

export function filterLogoNames(names: readonly string[], search: string): string[] {
  const needle = search.trim().toLowerCase();
  return needle === "" ? [...names] : names.filter((n) => n.toLowerCase().includes(needle));
}

export interface LogoSuggestion {
  id: string | null;
  size: string | null;
  style: string | null;
  width: number | null;
  height: number | null;
  fits: boolean | null;
  lines: string[];
  art: string | null;
}

/** A list or `{ items }`; suggestions with neither lines nor art are dropped. */
export function readSuggestions(reply: unknown): LogoSuggestion[] {
  const list = Array.isArray(reply) ? reply : isObject(reply) && Array.isArray(reply.items) ? reply.items : [];
  const out: LogoSuggestion[] = [];
  for (const v of list) {
    if (!isObject(v)) continue;
    const lines = Array.isArray(v.lines) ? v.lines.map(String) : [];
    const art = str(v.art);
    if (lines.length === 0 && !art) continue;
    out.push({
      id: str(v.id),
      size: str(v.size),
      style: str(v.style),
      width: num(v.width),
      height: num(v.height),
      fits: typeof v.fits === "boolean" ? v.fits : null,
      lines,
      art,
    });
  }
  return out;
}

export interface SuggestionCard {
  id: string;
  small: boolean;
  emblem: boolean;
  styleValue: "emblem-small" | "emblem" | "minimal" | "block";
}

export function suggestionCard(s: LogoSuggestion, position: number): SuggestionCard {
  const id = s.id ?? `card-${position}`;
  const small = (s.size ?? "").toLowerCase() === "small" || id.endsWith("-small");
  const emblem = (s.style ?? "").toLowerCase() === "emblem" || id.startsWith("emblem");
  const styleValue = emblem ? (small ? "emblem-small" : "emblem") : small ? "minimal" : "block";
  return { id, small, emblem, styleValue };
}

/** Lines of a text after one trailing line break is removed; an empty text has none. */
export function textLines(text: string): string[] {
  const body = text.endsWith("\n") ? text.slice(0, -1) : text;
  return body === "" ? [] : body.split("\n");
}

export function advancedCount(kind: LogoKind, customText: string, designText: string): number {
  let count = 3;
  if (kind === "image") count += 2;
  if (kind === "custom" && textLines(customText !== "" ? customText : designText).length > 0) count += 1;
  return count;
}

/** The list saved when line `index` (0-based) gets `colour`: every other entry its own colour or the logo's. */
export function lineColorList(
  local: readonly string[],
  lineCount: number,
  index: number,
  colour: string,
  logoColor: string,
): string[] {
  const length = Math.max(lineCount, index + 1);
  const out = Array.from({ length }, (_, i) => local[i] || logoColor);
  out[index] = colour.toLowerCase();
  return out;
}

/** Only six-digit colours are compared; anything else gives no warning. */
export function logoColorTooFaint(logoColor: string, bg: string): boolean {
  const a = normalizeSixDigitColor(logoColor);
  const b = normalizeSixDigitColor(bg);
  if (!a || !b) return false;
  const r = ratio(a, b);
  return r !== null && r < LOW_CONTRAST_RATIO;
}

export function acceptedProtocol(type: string): string {
  return (IMAGE_PROTOCOLS as readonly string[]).includes(type) ? type : "auto";
}

/** The logo save that puts the baseline's logo back. */
export function resetLogoFields(b: WorkingDesign): Record<string, unknown> {
  return {
    showLogo: b.showLogo,
    logoStyle: b.logoStyle,
    logoSmall: b.logoSmall,
    logoDistro: b.logoDistro ?? null,
    logoColor: b.logoColorOwn ? b.logoColor : "",
    logoGradientTo: b.logoGradientTo ?? null,
    logoText: b.logoText === "" ? null : b.logoText,
    logoType: b.logoType,
    logoWidth: b.logoStyle === "image" ? b.logoWidth : null,
    logoLineColors: b.logoStyle === "custom" ? b.logoLineColors : null,
    logoImagePath: b.logoStyle === "image" ? b.logoImagePath : null,
    logoLetterStyle: b.logoLetterStyle === "" ? null : b.logoLetterStyle,
    logoLetters: b.logoStyle === "generated" ? b.logoText : null,
  };
}

const LOGO_EXTRAS = ["logo_position", "logo_preserve_aspect_ratio", "logo_spin", "logo_spin_speed", "logo_spin_tilt"] as const;

/** The extras save that puts the baseline's logo extras back, or null when none of them differs. */
export function resetLogoExtras(design: WorkingDesign, baseline: WorkingDesign): Record<string, unknown> | null {
  const now: FetchExtras = design.ffExtras ?? {};
  const then: FetchExtras = baseline.ffExtras ?? {};
  if (LOGO_EXTRAS.every((k) => now[k] === then[k])) return null;
  return {
    logo_position: then.logo_position ?? "",
    logo_preserve_aspect_ratio: then.logo_preserve_aspect_ratio ?? false,
    logo_spin: then.logo_spin ?? false,
    logo_spin_speed: then.logo_spin_speed ?? 0,
    logo_spin_tilt: then.logo_spin_tilt ?? NO_SPIN_TILT,
  };
}

const ANIMATION_FIELDS = ["kind", "speed", "repetitions", "transition", "show_sysinfo", "play_at_start"] as const;

export function animationDiffers(design: WorkingDesign, baseline: WorkingDesign): boolean {
  return ANIMATION_FIELDS.some((k) => design.animation[k] !== baseline.animation[k]);
}

export { createSaveQueue } from "../saveQueue";
