export { CommandPalette, type CommandPaletteProps } from "./CommandPalette";
export { SETTINGS_INDEX, ZONE_LABELS, type SettingsIndexRow, type SettingZone } from "./settingsIndex";
export { searchSettings, PALETTE_ACTIONS, type PaletteAction, type PaletteActionId } from "./search";
