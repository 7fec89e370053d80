import type { TextLookup } from "../i18n";

export type CatalogueKind = "sysinfo" | "segment" | "preset";

/** The translated name of a catalogue entry, the backend's own name when there is none. */
export function catalogueDisplayName(t: TextLookup, kind: CatalogueKind, id: string, name: string): string {
  return t(`catalogNames.${kind}.${id}`, undefined, name);
}
