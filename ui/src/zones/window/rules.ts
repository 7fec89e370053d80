// The window zone's value rules: palette presets, the pressed scheme, wallpaper roles, image files
// and the readability note.
import { evaluate, ratio, ratioText, type ContrastResult } from "../../color";
import type { WorkingDesign } from "../../design";
import { isObject } from "../../design/values";

export interface PalettePreset {
  id: string;
  name: string;
  bg_hex: string;
  fg_hex: string;
}

export const BG_FITS = ["cover", "contain", "stretch", "center", "tile"] as const;
export const BG_POSITIONS = [
  "top_left",
  "top_center",
  "top_right",
  "center_left",
  "center",
  "center_right",
  "bottom_left",
  "bottom_center",
  "bottom_right",
] as const;
export const BG_FLIPS = ["none", "horizontal", "vertical", "both"] as const;
export const VISIBILITY_WARN_ABOVE = 0.6;
export const BG_IMAGE_TYPES = ["image/png", "image/jpeg", "image/webp"];
export const BG_IMAGE_MAX_BYTES = 15_728_640;

export const capitalised = (value: string) => value.charAt(0).toUpperCase() + value.slice(1);

/** The presets of a list the catalogue or the backend gave; malformed entries are left out. */
export function readPresets(list: unknown): PalettePreset[] {
  if (!Array.isArray(list)) return [];
  return list.flatMap((p) =>
    isObject(p) && typeof p.id === "string" && typeof p.bg_hex === "string" && typeof p.fg_hex === "string"
      ? [{ id: p.id, name: typeof p.name === "string" ? p.name : p.id, bg_hex: p.bg_hex, fg_hex: p.fg_hex }]
      : [],
  );
}

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
const matches = (p: PalettePreset, bg: string, fg: string) => same(p.bg_hex, bg) && same(p.fg_hex, fg);

/** The pressed scheme: the one chosen last while it still matches, else the first that matches. */
export function pressedPreset(presets: readonly PalettePreset[], chosen: string | null, bg: string, fg: string): string | null {
  const last = presets.find((p) => p.id === chosen);
  if (last && matches(last, bg, fg)) return last.id;
  return presets.find((p) => matches(p, bg, fg))?.id ?? null;
}

const HEX6 = /^#[0-9a-fA-F]{6}$/;
const channel = (v: number) => Math.min(255, Math.max(0, Math.round(v))).toString(16).padStart(2, "0");

/** A wallpaper palette role as a colour: a six-digit text as it is, channels rounded and clamped. */
export function roleColour(role: unknown, fallback: string): string {
  if (typeof role === "string" && HEX6.test(role)) return role;
  if (isObject(role)) {
    const { r, g, b } = role;
    if ([r, g, b].every((c) => typeof c === "number" && Number.isFinite(c))) {
      return `#${channel(r as number)}${channel(g as number)}${channel(b as number)}`;
    }
  }
  return fallback;
}

/** Why a file cannot become the background image: the text key, or null when it may. */
export function imageFileProblem(file: Pick<File, "type" | "size">): string | null {
  if (!BG_IMAGE_TYPES.includes(file.type)) return "windowZone.bgImageInvalidType";
  if (file.size > BG_IMAGE_MAX_BYTES) return "windowZone.bgImageTooLarge";
  return null;
}

export interface ImagePick {
  path: string;
  data_url: string | null;
}

export function readImagePick(value: unknown): ImagePick | null {
  if (!isObject(value) || typeof value.path !== "string") return null;
  return { path: value.path, data_url: typeof value.data_url === "string" ? value.data_url : null };
}

export type ContrastNote =
  | { kind: "invalid" }
  | { kind: "ok"; weakest: ContrastResult }
  | { kind: "bad"; failing: ContrastResult[] };

export function contrastNote(design: WorkingDesign): ContrastNote {
  if (ratio(design.bg, design.fg) === null) return { kind: "invalid" };
  const checks = evaluate(design);
  const failing = checks.filter((c) => !c.passes);
  if (failing.length > 0) return { kind: "bad", failing };
  // The earlier area wins on equal ratios.
  const weakest = checks.reduce((low, c) => (c.ratio < low.ratio ? c : low));
  return { kind: "ok", weakest };
}

export const contrastRatioText = ratioText;
