import { callCommand } from "./callCommand";

const call = callCommand;

/** Code points of three common symbol-font glyphs, checked when the caller names none. */
export const DEFAULT_GLYPH_CODEPOINTS: readonly number[] = [61461, 57504, 61729];

/** The system, protection and tool commands. */
export const SystemApi = {
  pickWallpaperFile: <T = unknown>() => call<T>("pick_wallpaper_file_cmd"),
  detectWallpaper: <T = unknown>() => call<T>("detect_wallpaper_cmd"),
  deriveGeneratedPalette: <T = unknown>(imagePath: string, mode?: string) =>
    call<T>("derive_generated_palette_cmd", { imagePath, mode: mode ?? "dark" }),
  checkGlyphSupport: <T = unknown>(family: string, codepoints?: readonly number[]) =>
    call<T>("check_glyph_support_cmd", { family, codepoints: codepoints ?? [...DEFAULT_GLYPH_CODEPOINTS] }),
  fontInstallHints: <T = unknown>() => call<T>("font_install_hints_cmd"),
  listFastfetchLogos: <T = unknown>() => call<T>("list_fastfetch_logos_cmd"),
  suggestDistroLogo: <T = unknown>() => call<T>("suggest_distro_logo_cmd"),
  generateLogoSuggestions: <T = unknown>(text: string, maxWidth?: number) =>
    call<T>("generate_logo_suggestions_cmd", { text, maxWidth: maxWidth ?? 44 }),
  detectFastfetchLogoOverride: <T = unknown>() => call<T>("detect_fastfetch_logo_override_cmd"),
  disableFastfetchLogoOverride: <T = unknown>() => call<T>("disable_fastfetch_logo_override_cmd", { confirmed: true }),
  listFastfetchPresets: <T = unknown>() => call<T>("list_fastfetch_presets_cmd"),
  importFastfetchPreset: <T = unknown>(name: string) => call<T>("import_fastfetch_preset_cmd", { name }),
  listStarshipPresets: <T = unknown>() => call<T>("list_starship_presets_cmd"),
  importStarshipPreset: <T = unknown>(name: string) => call<T>("import_starship_preset_cmd", { name }),
  importAsciiArt: <T = unknown>(text: string) => call<T>("import_ascii_art_cmd", { text }),
  getSoftwareCatalog: <T = unknown>() => call<T>("get_software_catalog_cmd"),
  getPackageManagerSummary: <T = unknown>() => call<T>("get_package_manager_summary"),
  planPackageInstallation: <T = unknown>(packages: readonly string[]) =>
    call<T>("plan_package_installation", { packages }),
  installPackageConfirmed: <T = unknown>(name: string) => call<T>("install_package_confirmed", { name }),
  planPackageRemoval: <T = unknown>(name: string) => call<T>("plan_package_removal", { name }),
  removePackageConfirmed: <T = unknown>(name: string) => call<T>("remove_package_confirmed", { name }),
  getUpdateSettings: <T = unknown>() => call<T>("get_update_settings_cmd"),
  saveUpdateSettings: <T = unknown>(settings: unknown) => call<T>("save_update_settings_cmd", { settings }),
  checkForUpdates: <T = unknown>() => call<T>("check_for_updates_cmd"),
  planUpdateInstall: <T = unknown>(version: string) => call<T>("plan_update_install_cmd", { version }),
  installUpdate: <T = unknown>(version: string) => call<T>("install_update_cmd", { version }),
  exportDiagnosticsToFile: <T = unknown>() => call<T>("export_diagnostics_to_file_cmd", { format: "markdown" }),
  exportIstBackup: <T = unknown>() => call<T>("export_ist_backup_cmd"),
  getCleanupPlan: <T = unknown>(mode?: string) =>
    call<T>("get_cleanup_plan_cmd", { mode: mode ?? "remove_managed_only" }),
  executeCleanup: <T = unknown>(request: unknown) => call<T>("execute_cleanup_cmd", { request }),
  getIstStateInfo: <T = unknown>() => call<T>("get_ist_state_info"),
  getIstOverview: <T = unknown>() => call<T>("get_ist_overview_cmd"),
  listSnapshots: <T = unknown>() => call<T>("list_snapshots_cmd"),
  scanInterruptedTransactions: <T = unknown>() => call<T>("scan_interrupted_transactions_cmd"),
  resolveInterruptedTransaction: <T = unknown>(transactionId: string, action: string) =>
    call<T>("resolve_interrupted_transaction_cmd", { transactionId, action }),
  quarantineDamagedJournal: <T = unknown>(path: string) => call<T>("quarantine_damaged_journal_cmd", { path }),
  previewRestoreIstState: <T = unknown>() => call<T>("preview_restore_ist_state_cmd"),
  previewRestoreSnapshot: <T = unknown>(id: string) => call<T>("preview_restore_snapshot_cmd", { id }),
  restoreIstState: <T = unknown>() => call<T>("restore_ist_state_cmd"),
  restoreSnapshot: <T = unknown>(id: string) => call<T>("restore_snapshot_cmd", { id }),
  setNewIstState: <T = unknown>() => call<T>("set_new_ist_state_cmd", { confirmed: true }),
  getPreviousIstCandidates: <T = unknown>() => call<T>("get_previous_ist_candidates_cmd"),
  adoptPreviousIst: <T = unknown>(source: string, name?: string | null) =>
    call<T>("adopt_previous_ist_cmd", { source, name: name ?? null }),
  readIstBackupFile: <T = unknown>(name: string) => call<T>("read_ist_backup_file_cmd", { name }),
  inspectIstBackup: <T = unknown>(text: string) => call<T>("inspect_ist_backup_cmd", { text }),
  restoreFromIstBackup: <T = unknown>(text: string, adoptAsIst: boolean) =>
    call<T>("restore_from_ist_backup_cmd", { text, confirmed: true, adoptAsIst }),
  pickForeignPackagePath: <T = unknown>() => call<T>("pick_foreign_package_path_cmd"),
  inspectForeignPackage: <T = unknown>(packagePath: string) => call<T>("inspect_foreign_package_cmd", { packagePath }),
  importForeignPackage: <T = unknown>(packagePath: string, nameOverride?: string | null) =>
    call<T>("import_foreign_package_cmd", { packagePath, nameOverride: nameOverride ?? null }),
  /** The look of the terminal chosen in the header; without one the backend takes the first it finds. */
  importSystemConfig: <T = unknown>(terminalId?: string | null) =>
    call<T>("import_system_config_cmd", { nameOverride: null, terminalId: terminalId ?? null }),
};
