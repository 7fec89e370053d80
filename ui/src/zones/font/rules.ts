// The font zone's value rules: the family list, the glyph probe and the install hint.
import { isObject } from "../../design/values";
import type { TextLookup } from "../../i18n";

/** A house, the branch symbol and a code symbol of the symbol-font set. */
export const GLYPH_PROBE: readonly number[] = [0xf015, 0xe0a0, 0xf121];

/** How long the size slider must rest before its value is saved. */
export const SIZE_REST_MS = 120;

export function readFontList(list: unknown): string[] {
  return Array.isArray(list) ? list.filter((f): f is string => typeof f === "string" && f !== "") : [];
}

export interface FamilyOption {
  value: string;
  label: string;
}

/** The family list's options: the design's family first when the list lacks it, then every installed one. */
export function familyOptions(family: string, installed: readonly string[], t: TextLookup): FamilyOption[] {
  const head: FamilyOption[] = [];
  if (family === "") head.push({ value: "", label: t("fontCursorZone.fontUnset") });
  else if (installed.length === 0) head.push({ value: family, label: family });
  else if (!installed.includes(family)) head.push({ value: family, label: t("fontCursorZone.fontNotInstalled", { font: family }) });
  return [...head, ...installed.map((f) => ({ value: f, label: f }))];
}

/** True when the answer has entries and every one is supported. */
export function allSupported(answer: unknown): boolean {
  return Array.isArray(answer) && answer.length > 0 && answer.every((e) => isObject(e) && e.supported === true);
}

/** The hint text from the install hints: the first not installed one, else the first; null for none. */
export function glyphHint(hints: unknown): string | null {
  const list = Array.isArray(hints) ? hints.filter(isObject) : [];
  if (list.length === 0) return null;
  const hint = list.find((h) => h.installed !== true) ?? list[0];
  const name = typeof hint.name === "string" ? hint.name : "";
  const command = typeof hint.command === "string" ? hint.command : "";
  if (command !== "") return name !== "" ? `${name}: ${command}` : command;
  return name !== "" ? name : null;
}
