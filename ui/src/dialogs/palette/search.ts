import { SETTINGS_INDEX, type SettingsIndexRow } from "./settingsIndex";

/** The rows whose labels, zone labels and keywords contain the trimmed query, in index order. */
export function searchSettings(query: string, index: readonly SettingsIndexRow[] = SETTINGS_INDEX): SettingsIndexRow[] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return [];
  return index.filter((row) =>
    [row.labelDe, row.labelEn, row.zoneLabelDe, row.zoneLabelEn, ...row.keywords].join(" ").toLowerCase().includes(needle),
  );
}

export type PaletteActionId =
  | "gallery"
  | "save"
  | "save-tl"
  | "export"
  | "presets"
  | "status"
  | "tools"
  | "backup"
  | "manual"
  | "disable-area";

export interface PaletteAction {
  id: PaletteActionId;
  labelKey: string;
  /** A catalogue key, or the same text in both languages. */
  hint: { key: string } | { text: string };
  needsDesign: boolean;
}

export const PALETTE_ACTIONS: readonly PaletteAction[] = [
  { id: "gallery", labelKey: "palette.actGallery", hint: { key: "palette.hintGallery" }, needsDesign: false },
  { id: "save", labelKey: "palette.actSave", hint: { key: "palette.hintSave" }, needsDesign: true },
  { id: "save-tl", labelKey: "palette.actSaveTimeline", hint: { key: "palette.hintTimeline" }, needsDesign: true },
  { id: "export", labelKey: "palette.actExport", hint: { text: ".mirv" }, needsDesign: true },
  { id: "presets", labelKey: "palette.actPresets", hint: { text: "Starship / Fastfetch" }, needsDesign: true },
  { id: "status", labelKey: "palette.actStatus", hint: { key: "palette.hintStatus" }, needsDesign: false },
  { id: "tools", labelKey: "palette.actTools", hint: { key: "palette.hintTools" }, needsDesign: false },
  { id: "backup", labelKey: "palette.actBackup", hint: { key: "palette.hintBackup" }, needsDesign: false },
  { id: "manual", labelKey: "palette.actManual", hint: { key: "palette.hintManual" }, needsDesign: false },
  { id: "disable-area", labelKey: "palette.actDisableArea", hint: { key: "palette.hintDisableArea" }, needsDesign: false },
];

/** The actions shown: those allowed now whose shown label contains the query, ignoring case. */
export function matchingActions(query: string, hasDesign: boolean, label: (action: PaletteAction) => string): PaletteAction[] {
  const needle = query.toLowerCase();
  return PALETTE_ACTIONS.filter((a) => (hasDesign || !a.needsDesign) && label(a).toLowerCase().includes(needle));
}

export interface TimelineState {
  id: string;
  time: string;
  name: string;
}

/** Timeline states out of the list reply; anything that is not a list gives none. */
export function timelineStates(reply: unknown): TimelineState[] {
  if (!Array.isArray(reply)) return [];
  return reply
    .filter((s): s is Record<string, unknown> => typeof s === "object" && s !== null)
    .map((s) => ({ id: String(s.id ?? ""), time: String(s.time ?? ""), name: String(s.name ?? "") }));
}

export function matchingStates(query: string, states: readonly TimelineState[]): TimelineState[] {
  const needle = query.toLowerCase();
  return states.filter((s) => `${s.time} ${s.name}`.toLowerCase().includes(needle));
}
