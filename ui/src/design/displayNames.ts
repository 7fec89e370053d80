import type { TextLookup } from "../i18n";
import { isObject } from "./values";

export type CatalogueKind = "sysinfo" | "segment" | "preset";

/** The translated name of a catalogue entry, the backend's own name when there is none. */
export function catalogueDisplayName(t: TextLookup, kind: CatalogueKind, id: string, name: string): string {
  return t(`catalogNames.${kind}.${id}`, undefined, name);
}

/**
 * A design's name as the page shows it: a design that still bears a catalogue preset's stored
 * name shows that preset's name in the page's language; the stored name stays as it is.
 */
export function designDisplayName(t: TextLookup, name: string, presets: readonly { id: string; name: string }[]): string {
  const preset = presets.find((p) => p.name === name);
  return preset ? catalogueDisplayName(t, "preset", preset.id, preset.name) : name;
}

/** `designDisplayName` with the presets of the page's catalogue reply. */
export function shownDesignName(t: TextLookup, name: string, catalogue: unknown): string {
  const presets = isObject(catalogue) && Array.isArray(catalogue.presets) ? catalogue.presets.filter(isObject) : [];
  return designDisplayName(t, name, presets.map((p) => ({ id: String(p.id ?? ""), name: String(p.name ?? "") })));
}
