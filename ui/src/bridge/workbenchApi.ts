import { callCommand } from "./callCommand";

// Objects whose keys the caller builds (saved designs, presets, timeline states).
export interface DesignPayload {
  name: string;
  bgHex: string;
  fgHex: string;
  fontFamily: string;
  fontSize: number;
  cursorStyle: string;
  segments: unknown;
  [key: string]: unknown;
}

export interface AnimationChange {
  kind?: string | null;
  speed?: number | null;
  repetitions?: number | null;
  transition?: string | null;
  showSysinfo?: boolean | null;
  playAtStart?: boolean | null;
}

export interface BackgroundImageChange {
  path?: string | null;
  fit?: string | null;
  visibility?: number | null;
  position?: string | null;
  linear?: boolean | null;
  tintGaps?: boolean | null;
  flip?: string | null;
}

export interface PromptDetails {
  twoLine: boolean | null;
  symbol: string | null;
  rules: unknown;
  segmentSymbols?: unknown;
  shortDir?: boolean;
  rightPrompt?: unknown;
}

const call = callCommand;

/** The workbench commands. */
export const WorkbenchApi = {
  setBackendLanguage: (language: string) => call<null>("set_backend_language", { language }),
  getCatalog: <T = unknown>() => call<T>("v2_get_catalog"),
  getSystemStatus: <T = unknown>() => call<T>("v2_get_system_status"),
  getPreviewIdentity: <T = unknown>() => call<T>("v2_get_preview_identity"),
  getSyncState: <T = unknown>(terminalId: string) => call<T>("v2_get_sync_state", { terminalId }),
  adoptSystemZone: <T = unknown>(terminalId: string, zone: string) =>
    call<T>("v2_adopt_system_zone", { terminalId, zone }),
  saveDraftSysinfoItems: <T = unknown>(itemLabels: unknown, itemIcons: unknown) =>
    call<T>("v2_save_draft_sysinfo_items", { itemLabels, itemIcons }),
  importZoneFile: <T = unknown>(terminalId: string, zone: string, content: string) =>
    call<T>("v2_import_zone_file", { terminalId, zone, content }),
  openManual: <T = unknown>(lang?: string | null, anchor?: string | null) =>
    call<T>("v2_open_manual", { lang: lang ?? null, anchor: anchor ?? null }),
  launchTestTerminal: <T = unknown>(terminalId: string) => call<T>("v2_launch_test_terminal", { terminalId }),
  launchDraftPreviewTerminal: <T = unknown>(terminalId: string) =>
    call<T>("v2_launch_draft_preview_terminal", { terminalId }),
  saveScreenshotPng: <T = unknown>(pngBase64: string, nameHint: string) =>
    call<T>("v2_save_screenshot_png", { pngBase64, nameHint }),
  previewDisableArea: <T = unknown>(area: string) => call<T>("v2_preview_disable_area", { area }),
  disableArea: <T = unknown>(area: string, confirmed: boolean) => call<T>("v2_disable_area", { area, confirmed }),
  readTerminalColors: <T = unknown>(terminalId: string) => call<T>("v2_read_terminal_colors", { terminalId }),
  switchTerminalDraft: <T = unknown>(terminalId: string) => call<T>("v2_switch_terminal_draft", { terminalId }),
  getTerminalCapabilities: <T = unknown>(terminalId: string) =>
    call<T>("v2_get_terminal_capabilities", { terminalId }),
  listPalettePresets: <T = unknown>() => call<T>("v2_list_palette_presets"),
  listMonospaceFonts: <T = unknown>() => call<T>("v2_list_monospace_fonts"),
  listMyDesigns: <T = unknown>() => call<T>("v2_list_my_designs"),
  loadMyDesign: <T = unknown>(id: string, terminalId: string) => call<T>("v2_load_my_design", { id, terminalId }),
  saveMyDesign: <T = unknown>(design: DesignPayload) => call<T>("v2_save_my_design", design),
  updateMyDesign: <T = unknown>(design: DesignPayload & { id: string }) => call<T>("v2_update_my_design", design),
  renameMyDesign: <T = unknown>(id: string, newName: string) => call<T>("v2_rename_my_design", { id, newName }),
  getThemePair: <T = unknown>() => call<T>("v2_get_theme_pair"),
  saveThemePair: <T = unknown>(lightDesignId: string | null, darkDesignId: string | null, followSystem: boolean) =>
    call<T>("v2_save_theme_pair", { lightDesignId, darkDesignId, followSystem }),
  switchThemePair: <T = unknown>(mode: string, terminalId: string) =>
    call<T>("v2_switch_theme_pair", { mode, terminalId }),
  deleteMyDesign: <T = unknown>(id: string) => call<T>("v2_delete_my_design", { id }),
  loadPreset: <T = unknown>(preset: DesignPayload & { terminalId: string }) => call<T>("v2_load_preset", preset),
  saveDraftColors: <T = unknown>(terminalId: string, bgHex: string, fgHex: string) =>
    call<T>("v2_save_draft_colors", { terminalId, bgHex, fgHex }),
  saveDraftPromptColors: <T = unknown>(accentHex: string | null, segColors: unknown) =>
    call<T>("v2_save_draft_prompt_colors", { accentHex, segColors }),
  saveDraftFastfetch: <T = unknown>(args: unknown) => call<T>("v2_save_draft_fastfetch", { args }),
  saveDraftFastfetchExtras: <T = unknown>(extras: unknown) => call<T>("v2_save_draft_fastfetch_extras", { extras }),
  saveDraftPrompt: <T = unknown>(segments: unknown) => call<T>("v2_save_draft_prompt", { segments }),
  symbolFont: <T = unknown>() => call<T>("v2_symbol_font"),
  saveDraftAnimation: <T = unknown>(terminalId: string, change: AnimationChange) =>
    call<T>("v2_save_draft_animation", {
      terminalId,
      change: {
        kind: change.kind ?? null,
        speed: change.speed ?? null,
        repetitions: change.repetitions ?? null,
        transition: change.transition ?? null,
        showSysinfo: change.showSysinfo ?? null,
        playAtStart: change.playAtStart ?? null,
      },
    }),
  previewAnimation: <T = unknown>(terminalId: string) => call<T>("v2_preview_animation", { terminalId }),
  saveDraftWindowDetails: <T = unknown>(terminalId: string, ansi: unknown, padding: unknown, hideDecorations?: boolean) =>
    call<T>("v2_save_draft_window_details", {
      terminalId,
      ansi,
      padding,
      ...(hideDecorations === undefined ? {} : { hideDecorations }),
    }),
  clearDraftPadding: <T = unknown>(terminalId: string) => call<T>("v2_clear_draft_padding", { terminalId }),
  saveDraftCursorColor: <T = unknown>(terminalId: string, hex: string | null) =>
    call<T>("v2_save_draft_cursor_color", { terminalId, hex }),
  saveDraftPromptDetails: <T = unknown>(details: PromptDetails) =>
    call<T>("v2_save_draft_prompt_details", {
      twoLine: details.twoLine,
      symbol: details.symbol,
      rules: details.rules,
      segmentSymbols: details.segmentSymbols ?? null,
      ...(details.shortDir === undefined ? {} : { shortDir: details.shortDir }),
      ...(details.rightPrompt === undefined ? {} : { rightPrompt: details.rightPrompt }),
    }),
  saveDraftPromptOptions: <T = unknown>(addNewline: boolean | null, transient: boolean | null, separator: string | null) =>
    call<T>("v2_save_draft_prompt_options", { addNewline, transient, separator }),
  saveDraftFontCursor: <T = unknown>(terminalId: string, fontFamily: string, fontSize: number, cursorStyle: string) =>
    call<T>("v2_save_draft_font_cursor", { terminalId, fontFamily, fontSize, cursorStyle }),
  saveDraftFontSpacing: <T = unknown>(terminalId: string, lineHeightPercent: number | null, letterSpacingPx: number | null) =>
    call<T>("v2_save_draft_font_spacing", { terminalId, lineHeightPercent, letterSpacingPx }),
  saveDraftCursorEffects: <T = unknown>(terminalId: string, cursorBlink: boolean, cursorTrail: boolean) =>
    call<T>("v2_save_draft_cursor_effects", { terminalId, cursorBlink, cursorTrail }),
  saveDraftTransparency: <T = unknown>(opacity: number, blur: boolean) =>
    call<T>("v2_save_draft_transparency", { opacity, blur }),
  pickBackgroundImageFile: <T = unknown>() => call<T>("v2_pick_background_image_file"),
  importBackgroundImageBytes: <T = unknown>(filename: string, dataBase64: string) =>
    call<T>("v2_import_background_image_bytes", { filename, dataBase64 }),
  adoptDesktopWallpaper: <T = unknown>() => call<T>("v2_adopt_desktop_wallpaper"),
  readBackgroundImageDataUrl: <T = unknown>(path: string) => call<T>("v2_read_background_image_data_url", { path }),
  readLogoImageDataUrl: <T = unknown>(path: string) => call<T>("v2_read_logo_image_data_url", { path }),
  saveDraftBackgroundImage: <T = unknown>(terminalId: string, change: BackgroundImageChange) =>
    call<T>("v2_save_draft_background_image", {
      terminalId,
      path: change.path ?? null,
      fit: change.fit ?? null,
      visibility: change.visibility ?? null,
      position: change.position ?? null,
      linear: change.linear ?? null,
      tintGaps: change.tintGaps ?? null,
      flip: change.flip ?? null,
    }),
  checkLogoAlignment: <T = unknown>() => call<T>("v2_check_logo_alignment"),
  saveTimelineSnapshot: <T = unknown>(snapshot: DesignPayload & { timeLabel: string }) =>
    call<T>("v2_save_timeline_snapshot", snapshot),
  previewDiff: <T = unknown>(terminalId: string, snapshotId: string) =>
    call<T>("v2_preview_diff", { terminalId, snapshotId }),
  importMirv: <T = unknown>(content: string) => call<T>("v2_import_mirv", { content }),
  exportCurrentDraftMirv: <T = unknown>(name?: string | null) =>
    call<T>("v2_export_current_draft_mirv", { name: name ?? null }),
  previewDistroLogo: <T = unknown>(small?: boolean, distro?: string | null) =>
    call<T>("v2_preview_distro_logo", { small: small ?? false, distro: distro ?? null }),
  previewBuiltinLogo: <T = unknown>(name: string) => call<T>("v2_preview_builtin_logo", { name }),
  pickLogoImageFile: <T = unknown>() => call<T>("v2_pick_logo_image_file"),
  previewDraftDiff: <T = unknown>(terminalId: string, applyAll?: boolean, konsoleSetDefaultProfile?: boolean) =>
    call<T>("v2_preview_draft_diff", {
      terminalId,
      applyAll: applyAll ?? false,
      ...(konsoleSetDefaultProfile === undefined ? {} : { konsoleSetDefaultProfile }),
    }),
  applyDraft: <T = unknown>(
    terminalId: string,
    applyAll?: boolean,
    konsoleSetDefaultProfile?: boolean,
    overwriteDrifted?: readonly string[],
  ) =>
    call<T>("v2_apply_draft", {
      terminalId,
      applyAll: applyAll ?? false,
      ...(konsoleSetDefaultProfile === undefined ? {} : { konsoleSetDefaultProfile }),
      ...(overwriteDrifted === undefined || overwriteDrifted.length === 0 ? {} : { overwriteDrifted }),
    }),
  restoreIst: <T = unknown>(terminalId: string) => call<T>("v2_restore_ist", { terminalId }),
  listTimelineSnapshots: <T = unknown>() => call<T>("v2_list_timeline_snapshots"),
  loadTimelineSnapshot: <T = unknown>(snapshotId: string) => call<T>("v2_load_timeline_snapshot", { snapshotId }),
};
