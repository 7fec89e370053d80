import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import {
  BackendCommandError,
  callCommand,
  explainedErrorKey,
  isRecoveryError,
  SystemApi,
  WorkbenchApi,
  type DesignPayload,
} from "./index";

type Sent = { cmd: string; args: Record<string, unknown> };
let postMessage: Mock<(message: unknown) => Promise<unknown>>;

function replyWith(envelope: unknown) {
  postMessage.mockImplementation(async () => envelope);
}

beforeEach(() => {
  postMessage = vi.fn(async () => ({ ok: true, value: null }));
  window.webkit = { messageHandlers: { zarnwick: { postMessage } } };
});

afterEach(() => {
  delete window.webkit;
});

function lastSent(): Sent {
  expect(postMessage).toHaveBeenCalledTimes(1);
  return postMessage.mock.calls[0][0] as Sent;
}

const design: DesignPayload = {
  name: "Nacht",
  bgHex: "#101010",
  fgHex: "#f0f0f0",
  fontFamily: "JetBrains Mono",
  fontSize: 12,
  cursorStyle: "beam",
  segments: [{ id: "dir" }],
};

// [method, call, command, exact argument object]
type Row = [string, () => Promise<unknown>, string, Record<string, unknown>];

const W = WorkbenchApi;
const workbenchRows: Row[] = [
  ["setBackendLanguage", () => W.setBackendLanguage("en"), "set_backend_language", { language: "en" }],
  ["getCatalog", () => W.getCatalog(), "v2_get_catalog", {}],
  ["getSystemStatus", () => W.getSystemStatus(), "v2_get_system_status", {}],
  ["getPreviewIdentity", () => W.getPreviewIdentity(), "v2_get_preview_identity", {}],
  ["getSyncState", () => W.getSyncState("kitty"), "v2_get_sync_state", { terminalId: "kitty" }],
  ["adoptSystemZone", () => W.adoptSystemZone("kitty", "prompt"), "v2_adopt_system_zone", { terminalId: "kitty", zone: "prompt" }],
  ["saveDraftSysinfoItems", () => W.saveDraftSysinfoItems(["OS"], ["x"]), "v2_save_draft_sysinfo_items", { itemLabels: ["OS"], itemIcons: ["x"] }],
  ["importZoneFile", () => W.importZoneFile("foot", "window", "a=b"), "v2_import_zone_file", { terminalId: "foot", zone: "window", content: "a=b" }],
  ["openManual", () => W.openManual(), "v2_open_manual", { lang: null, anchor: null }],
  ["launchTestTerminal", () => W.launchTestTerminal("kitty"), "v2_launch_test_terminal", { terminalId: "kitty" }],
  ["launchDraftPreviewTerminal", () => W.launchDraftPreviewTerminal("kitty"), "v2_launch_draft_preview_terminal", { terminalId: "kitty" }],
  ["saveScreenshotPng", () => W.saveScreenshotPng("iVBO", "shot"), "v2_save_screenshot_png", { pngBase64: "iVBO", nameHint: "shot" }],
  ["previewDisableArea", () => W.previewDisableArea("prompt"), "v2_preview_disable_area", { area: "prompt" }],
  ["disableArea", () => W.disableArea("prompt", true), "v2_disable_area", { area: "prompt", confirmed: true }],
  ["readTerminalColors", () => W.readTerminalColors("kitty"), "v2_read_terminal_colors", { terminalId: "kitty" }],
  ["switchTerminalDraft", () => W.switchTerminalDraft("foot"), "v2_switch_terminal_draft", { terminalId: "foot" }],
  ["getTerminalCapabilities", () => W.getTerminalCapabilities("foot"), "v2_get_terminal_capabilities", { terminalId: "foot" }],
  ["listPalettePresets", () => W.listPalettePresets(), "v2_list_palette_presets", {}],
  ["listMonospaceFonts", () => W.listMonospaceFonts(), "v2_list_monospace_fonts", {}],
  ["listMyDesigns", () => W.listMyDesigns(), "v2_list_my_designs", {}],
  ["loadMyDesign", () => W.loadMyDesign("d1", "kitty"), "v2_load_my_design", { id: "d1", terminalId: "kitty" }],
  ["saveMyDesign", () => W.saveMyDesign(design), "v2_save_my_design", { ...design }],
  ["updateMyDesign", () => W.updateMyDesign({ id: "d1", ...design }), "v2_update_my_design", { id: "d1", ...design }],
  ["renameMyDesign", () => W.renameMyDesign("d1", "Tag"), "v2_rename_my_design", { id: "d1", newName: "Tag" }],
  ["getThemePair", () => W.getThemePair(), "v2_get_theme_pair", {}],
  ["saveThemePair", () => W.saveThemePair("l", null, true), "v2_save_theme_pair", { lightDesignId: "l", darkDesignId: null, followSystem: true }],
  ["switchThemePair", () => W.switchThemePair("dark", "kitty"), "v2_switch_theme_pair", { mode: "dark", terminalId: "kitty" }],
  ["deleteMyDesign", () => W.deleteMyDesign("d1"), "v2_delete_my_design", { id: "d1" }],
  ["loadPreset", () => W.loadPreset({ terminalId: "kitty", ...design }), "v2_load_preset", { terminalId: "kitty", ...design }],
  ["saveDraftColors", () => W.saveDraftColors("kitty", "#000000", "#ffffff"), "v2_save_draft_colors", { terminalId: "kitty", bgHex: "#000000", fgHex: "#ffffff" }],
  ["saveDraftPromptColors", () => W.saveDraftPromptColors("#ff0000", ["#00ff00"]), "v2_save_draft_prompt_colors", { accentHex: "#ff0000", segColors: ["#00ff00"] }],
  ["saveDraftFastfetch", () => W.saveDraftFastfetch({ modules: [] }), "v2_save_draft_fastfetch", { args: { modules: [] } }],
  ["saveDraftFastfetchExtras", () => W.saveDraftFastfetchExtras({ a: 1 }), "v2_save_draft_fastfetch_extras", { extras: { a: 1 } }],
  ["saveDraftPrompt", () => W.saveDraftPrompt(["dir"]), "v2_save_draft_prompt", { segments: ["dir"] }],
  ["symbolFont", () => W.symbolFont(), "v2_symbol_font", {}],
  [
    "saveDraftAnimation",
    () => W.saveDraftAnimation("kitty", { speed: 2 }),
    "v2_save_draft_animation",
    { terminalId: "kitty", change: { kind: null, speed: 2, repetitions: null, transition: null, showSysinfo: null, playAtStart: null } },
  ],
  ["previewAnimation", () => W.previewAnimation("kitty"), "v2_preview_animation", { terminalId: "kitty" }],
  ["saveDraftWindowDetails", () => W.saveDraftWindowDetails("kitty", [1], 4), "v2_save_draft_window_details", { terminalId: "kitty", ansi: [1], padding: 4 }],
  ["clearDraftPadding", () => W.clearDraftPadding("kitty"), "v2_clear_draft_padding", { terminalId: "kitty" }],
  ["saveDraftCursorColor", () => W.saveDraftCursorColor("kitty", "#abcdef"), "v2_save_draft_cursor_color", { terminalId: "kitty", hex: "#abcdef" }],
  [
    "saveDraftPromptDetails",
    () => W.saveDraftPromptDetails({ twoLine: true, symbol: "❯", rules: [] }),
    "v2_save_draft_prompt_details",
    { twoLine: true, symbol: "❯", rules: [], segmentSymbols: null },
  ],
  ["saveDraftPromptOptions", () => W.saveDraftPromptOptions(true, false, "arrow"), "v2_save_draft_prompt_options", { addNewline: true, transient: false, separator: "arrow" }],
  ["saveDraftFontCursor", () => W.saveDraftFontCursor("kitty", "Hack", 11, "block"), "v2_save_draft_font_cursor", { terminalId: "kitty", fontFamily: "Hack", fontSize: 11, cursorStyle: "block" }],
  ["saveDraftFontSpacing", () => W.saveDraftFontSpacing("kitty", 120, 0.5), "v2_save_draft_font_spacing", { terminalId: "kitty", lineHeightPercent: 120, letterSpacingPx: 0.5 }],
  ["saveDraftCursorEffects", () => W.saveDraftCursorEffects("kitty", true, false), "v2_save_draft_cursor_effects", { terminalId: "kitty", cursorBlink: true, cursorTrail: false }],
  ["saveDraftTransparency", () => W.saveDraftTransparency(0.9, true), "v2_save_draft_transparency", { opacity: 0.9, blur: true }],
  ["pickBackgroundImageFile", () => W.pickBackgroundImageFile(), "v2_pick_background_image_file", {}],
  ["importBackgroundImageBytes", () => W.importBackgroundImageBytes("a.png", "AAAA"), "v2_import_background_image_bytes", { filename: "a.png", dataBase64: "AAAA" }],
  ["adoptDesktopWallpaper", () => W.adoptDesktopWallpaper(), "v2_adopt_desktop_wallpaper", {}],
  ["readBackgroundImageDataUrl", () => W.readBackgroundImageDataUrl("/p.png"), "v2_read_background_image_data_url", { path: "/p.png" }],
  ["readLogoImageDataUrl", () => W.readLogoImageDataUrl("/l.png"), "v2_read_logo_image_data_url", { path: "/l.png" }],
  [
    "saveDraftBackgroundImage",
    () => W.saveDraftBackgroundImage("kitty", { fit: "cover" }),
    "v2_save_draft_background_image",
    { terminalId: "kitty", path: null, fit: "cover", visibility: null, position: null, linear: null, tintGaps: null, flip: null },
  ],
  ["checkLogoAlignment", () => W.checkLogoAlignment(), "v2_check_logo_alignment", {}],
  ["saveTimelineSnapshot", () => W.saveTimelineSnapshot({ timeLabel: "12:00", ...design }), "v2_save_timeline_snapshot", { timeLabel: "12:00", ...design }],
  ["previewDiff", () => W.previewDiff("kitty", "s1"), "v2_preview_diff", { terminalId: "kitty", snapshotId: "s1" }],
  ["importMirv", () => W.importMirv("{}"), "v2_import_mirv", { content: "{}" }],
  ["exportCurrentDraftMirv", () => W.exportCurrentDraftMirv(), "v2_export_current_draft_mirv", { name: null }],
  ["previewDistroLogo", () => W.previewDistroLogo(), "v2_preview_distro_logo", { small: false, distro: null }],
  ["previewBuiltinLogo", () => W.previewBuiltinLogo("arch"), "v2_preview_builtin_logo", { name: "arch" }],
  ["pickLogoImageFile", () => W.pickLogoImageFile(), "v2_pick_logo_image_file", {}],
  ["previewDraftDiff", () => W.previewDraftDiff("kitty"), "v2_preview_draft_diff", { terminalId: "kitty", applyAll: false }],
  ["applyDraft", () => W.applyDraft("kitty", false, undefined, []), "v2_apply_draft", { terminalId: "kitty", applyAll: false }],
  ["restoreIst", () => W.restoreIst("kitty"), "v2_restore_ist", { terminalId: "kitty" }],
  ["listTimelineSnapshots", () => W.listTimelineSnapshots(), "v2_list_timeline_snapshots", {}],
  ["loadTimelineSnapshot", () => W.loadTimelineSnapshot("t1"), "v2_load_timeline_snapshot", { snapshotId: "t1" }],
];

// Optional arguments given: sent as given (null versus absent matters to the backend).
const workbenchOptionalRows: Row[] = [
  ["openManual", () => W.openManual("de", "mirv-format"), "v2_open_manual", { lang: "de", anchor: "mirv-format" }],
  ["saveDraftWindowDetails", () => W.saveDraftWindowDetails("kitty", [1], 4, true), "v2_save_draft_window_details", { terminalId: "kitty", ansi: [1], padding: 4, hideDecorations: true }],
  [
    "saveDraftPromptDetails",
    () => W.saveDraftPromptDetails({ twoLine: false, symbol: ">", rules: [], segmentSymbols: { dir: "" }, shortDir: true, rightPrompt: ["time"] }),
    "v2_save_draft_prompt_details",
    { twoLine: false, symbol: ">", rules: [], segmentSymbols: { dir: "" }, shortDir: true, rightPrompt: ["time"] },
  ],
  ["exportCurrentDraftMirv", () => W.exportCurrentDraftMirv("Mein Design"), "v2_export_current_draft_mirv", { name: "Mein Design" }],
  ["previewDistroLogo", () => W.previewDistroLogo(true, "debian"), "v2_preview_distro_logo", { small: true, distro: "debian" }],
  ["previewDraftDiff", () => W.previewDraftDiff("konsole", true, true), "v2_preview_draft_diff", { terminalId: "konsole", applyAll: true, konsoleSetDefaultProfile: true }],
  [
    "applyDraft",
    () => W.applyDraft("konsole", true, false, ["/h/.bashrc", "/h/.zshrc"]),
    "v2_apply_draft",
    { terminalId: "konsole", applyAll: true, konsoleSetDefaultProfile: false, overwriteDrifted: ["/h/.bashrc", "/h/.zshrc"] },
  ],
  ["applyDraft", () => W.applyDraft("kitty"), "v2_apply_draft", { terminalId: "kitty", applyAll: false }],
];

const S = SystemApi;
const systemRows: Row[] = [
  ["pickWallpaperFile", () => S.pickWallpaperFile(), "pick_wallpaper_file_cmd", {}],
  ["detectWallpaper", () => S.detectWallpaper(), "detect_wallpaper_cmd", {}],
  ["deriveGeneratedPalette", () => S.deriveGeneratedPalette("/w.png"), "derive_generated_palette_cmd", { imagePath: "/w.png", mode: "dark" }],
  ["checkGlyphSupport", () => S.checkGlyphSupport("Hack"), "check_glyph_support_cmd", { family: "Hack", codepoints: [61461, 57504, 61729] }],
  ["fontInstallHints", () => S.fontInstallHints(), "font_install_hints_cmd", {}],
  ["listFastfetchLogos", () => S.listFastfetchLogos(), "list_fastfetch_logos_cmd", {}],
  ["suggestDistroLogo", () => S.suggestDistroLogo(), "suggest_distro_logo_cmd", {}],
  ["generateLogoSuggestions", () => S.generateLogoSuggestions("ZW"), "generate_logo_suggestions_cmd", { text: "ZW", maxWidth: 44 }],
  ["detectFastfetchLogoOverride", () => S.detectFastfetchLogoOverride(), "detect_fastfetch_logo_override_cmd", {}],
  ["disableFastfetchLogoOverride", () => S.disableFastfetchLogoOverride(), "disable_fastfetch_logo_override_cmd", { confirmed: true }],
  ["listFastfetchPresets", () => S.listFastfetchPresets(), "list_fastfetch_presets_cmd", {}],
  ["importFastfetchPreset", () => S.importFastfetchPreset("neofetch"), "import_fastfetch_preset_cmd", { name: "neofetch" }],
  ["listStarshipPresets", () => S.listStarshipPresets(), "list_starship_presets_cmd", {}],
  ["importStarshipPreset", () => S.importStarshipPreset("pure"), "import_starship_preset_cmd", { name: "pure" }],
  ["importAsciiArt", () => S.importAsciiArt("/\\"), "import_ascii_art_cmd", { text: "/\\" }],
  ["getSoftwareCatalog", () => S.getSoftwareCatalog(), "get_software_catalog_cmd", {}],
  ["getPackageManagerSummary", () => S.getPackageManagerSummary(), "get_package_manager_summary", {}],
  ["planPackageInstallation", () => S.planPackageInstallation(["kitty", "foot"]), "plan_package_installation", { packages: ["kitty", "foot"] }],
  ["installPackageConfirmed", () => S.installPackageConfirmed("kitty"), "install_package_confirmed", { name: "kitty" }],
  ["planPackageRemoval", () => S.planPackageRemoval("kitty"), "plan_package_removal", { name: "kitty" }],
  ["removePackageConfirmed", () => S.removePackageConfirmed("kitty"), "remove_package_confirmed", { name: "kitty" }],
  ["getUpdateSettings", () => S.getUpdateSettings(), "get_update_settings_cmd", {}],
  ["saveUpdateSettings", () => S.saveUpdateSettings({ auto_check: true }), "save_update_settings_cmd", { settings: { auto_check: true } }],
  ["checkForUpdates", () => S.checkForUpdates(), "check_for_updates_cmd", {}],
  ["planUpdateInstall", () => S.planUpdateInstall("1.6.0"), "plan_update_install_cmd", { version: "1.6.0" }],
  ["installUpdate", () => S.installUpdate("1.6.0"), "install_update_cmd", { version: "1.6.0" }],
  ["exportDiagnosticsToFile", () => S.exportDiagnosticsToFile(), "export_diagnostics_to_file_cmd", { format: "markdown" }],
  ["exportIstBackup", () => S.exportIstBackup(), "export_ist_backup_cmd", {}],
  ["getCleanupPlan", () => S.getCleanupPlan(), "get_cleanup_plan_cmd", { mode: "remove_managed_only" }],
  ["executeCleanup", () => S.executeCleanup({ mode: "factory_reset" }), "execute_cleanup_cmd", { request: { mode: "factory_reset" } }],
  ["getIstStateInfo", () => S.getIstStateInfo(), "get_ist_state_info", {}],
  ["getIstOverview", () => S.getIstOverview(), "get_ist_overview_cmd", {}],
  ["listSnapshots", () => S.listSnapshots(), "list_snapshots_cmd", {}],
  ["scanInterruptedTransactions", () => S.scanInterruptedTransactions(), "scan_interrupted_transactions_cmd", {}],
  ["resolveInterruptedTransaction", () => S.resolveInterruptedTransaction("tx", "rollback"), "resolve_interrupted_transaction_cmd", { transactionId: "tx", action: "rollback" }],
  ["quarantineDamagedJournal", () => S.quarantineDamagedJournal("/j.json"), "quarantine_damaged_journal_cmd", { path: "/j.json" }],
  ["previewRestoreIstState", () => S.previewRestoreIstState(), "preview_restore_ist_state_cmd", {}],
  ["previewRestoreSnapshot", () => S.previewRestoreSnapshot("s1"), "preview_restore_snapshot_cmd", { id: "s1" }],
  ["restoreIstState", () => S.restoreIstState(), "restore_ist_state_cmd", {}],
  ["restoreSnapshot", () => S.restoreSnapshot("s1"), "restore_snapshot_cmd", { id: "s1" }],
  ["setNewIstState", () => S.setNewIstState(), "set_new_ist_state_cmd", { confirmed: true }],
  ["getPreviousIstCandidates", () => S.getPreviousIstCandidates(), "get_previous_ist_candidates_cmd", {}],
  ["adoptPreviousIst", () => S.adoptPreviousIst("archive"), "adopt_previous_ist_cmd", { source: "archive", name: null }],
  ["readIstBackupFile", () => S.readIstBackupFile("b.json"), "read_ist_backup_file_cmd", { name: "b.json" }],
  ["inspectIstBackup", () => S.inspectIstBackup("{}"), "inspect_ist_backup_cmd", { text: "{}" }],
  ["restoreFromIstBackup", () => S.restoreFromIstBackup("{}", false), "restore_from_ist_backup_cmd", { text: "{}", confirmed: true, adoptAsIst: false }],
  ["pickForeignPackagePath", () => S.pickForeignPackagePath(), "pick_foreign_package_path_cmd", {}],
  ["inspectForeignPackage", () => S.inspectForeignPackage("/p.zip"), "inspect_foreign_package_cmd", { packagePath: "/p.zip" }],
  ["importForeignPackage", () => S.importForeignPackage("/p.zip"), "import_foreign_package_cmd", { packagePath: "/p.zip", nameOverride: null }],
  ["importSystemConfig", () => S.importSystemConfig("foot"), "import_system_config_cmd", { nameOverride: null, terminalId: "foot" }],
];

const systemOptionalRows: Row[] = [
  ["deriveGeneratedPalette", () => S.deriveGeneratedPalette("/w.png", "light"), "derive_generated_palette_cmd", { imagePath: "/w.png", mode: "light" }],
  ["checkGlyphSupport", () => S.checkGlyphSupport("Hack", [57520]), "check_glyph_support_cmd", { family: "Hack", codepoints: [57520] }],
  ["generateLogoSuggestions", () => S.generateLogoSuggestions("ZW", 30), "generate_logo_suggestions_cmd", { text: "ZW", maxWidth: 30 }],
  ["getCleanupPlan", () => S.getCleanupPlan("factory_reset"), "get_cleanup_plan_cmd", { mode: "factory_reset" }],
  ["adoptPreviousIst", () => S.adoptPreviousIst("archive", "alt"), "adopt_previous_ist_cmd", { source: "archive", name: "alt" }],
  ["importForeignPackage", () => S.importForeignPackage("/p.zip", "Neu"), "import_foreign_package_cmd", { packagePath: "/p.zip", nameOverride: "Neu" }],
];

describe("method tables", () => {
  it("cover all 115 commands once each", () => {
    expect(new Set(workbenchRows.map((r) => r[0]))).toEqual(new Set(Object.keys(WorkbenchApi)));
    expect(new Set(systemRows.map((r) => r[0]))).toEqual(new Set(Object.keys(SystemApi)));
    expect(Object.keys(WorkbenchApi)).toHaveLength(65);
    expect(Object.keys(SystemApi)).toHaveLength(50);
    const commands = [...workbenchRows, ...systemRows].map((r) => r[2]);
    expect(new Set(commands).size).toBe(115);
  });

  it.each([...workbenchRows, ...workbenchOptionalRows, ...systemRows, ...systemOptionalRows])(
    "%s sends its command and exact argument object",
    async (_method, run, cmd, args) => {
      await run();
      const sent = lastSent();
      expect(sent.cmd).toBe(cmd);
      expect(sent.args).toStrictEqual(args);
    },
  );

  it("passes the caller's design object on without changing it", async () => {
    const payload = { ...design, name: "  spaced  ", extra: 1 };
    await WorkbenchApi.saveMyDesign(payload);
    expect(lastSent().args).toStrictEqual(payload);
  });
});

describe("callCommand", () => {
  it("returns the reply value unchanged", async () => {
    for (const value of [null, 0, "text", false, [1, "a"], { a: { b: null } }]) {
      replyWith({ ok: true, value });
      await expect(callCommand("v2_get_catalog")).resolves.toStrictEqual(value);
    }
  });

  it("reads the envelope from its JSON text, as the program sends it", async () => {
    postMessage.mockResolvedValue(JSON.stringify({ ok: true, value: { designs: [{ id: "my-1" }] } }));
    await expect(callCommand("v2_list_my_designs")).resolves.toStrictEqual({ designs: [{ id: "my-1" }] });
    postMessage.mockResolvedValue(JSON.stringify({ ok: false, error: { kind: "io", message: "weg" } }));
    await expect(callCommand("x")).rejects.toMatchObject({ name: "BackendCommandError", kind: "io" });
    for (const unreadable of ["{ok", '"text"']) {
      postMessage.mockResolvedValue(unreadable);
      await expect(callCommand("x")).rejects.toThrow(TypeError);
    }
  });

  it("turns a kind-and-message rejection into a BackendCommandError", async () => {
    replyWith({ ok: false, error: { kind: "invalid_input", message: "Ungültige Farbe" } });
    const error = await callCommand("import_ascii_art_cmd", { text: "x" }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BackendCommandError);
    expect(error).toMatchObject({ name: "BackendCommandError", kind: "invalid_input", message: "Ungültige Farbe" });
  });

  it("keeps kind and message as texts", async () => {
    replyWith({ ok: false, error: { kind: 7, message: 42 } });
    const error = (await callCommand("x").catch((e: unknown) => e)) as BackendCommandError;
    expect(error.kind).toBe("7");
    expect(error.message).toBe("42");
  });

  it.each<[string, unknown, string]>([
    ["a text", "Command nope not found", "Command nope not found"],
    ["an object with kind only", { kind: "io" }, "[object Object]"],
    ["a number", 5, "5"],
  ])("turns %s into a plain error with that text", async (_label, rejected, message) => {
    replyWith({ ok: false, error: rejected });
    const error = await callCommand("x").catch((e: unknown) => e);
    expect(error).not.toBeInstanceOf(BackendCommandError);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(message);
  });

  it("passes an error object on as it is", async () => {
    const original = new RangeError("framework failure");
    postMessage.mockImplementation(async () => {
      throw original;
    });
    await expect(callCommand("x")).rejects.toBe(original);
  });

  it("turns WebKit's own text rejection into a plain error", async () => {
    postMessage.mockImplementation(() => Promise.reject("handler gone"));
    await expect(callCommand("x")).rejects.toThrow(new Error("handler gone"));
  });

  it("fails with a type error naming the call function outside the program", async () => {
    delete window.webkit;
    const error = await callCommand("v2_get_catalog").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(TypeError);
    expect((error as Error).message).toContain("window.webkit.messageHandlers.zarnwick");
  });
});

describe("error classifications", () => {
  const explained = [
    "apply_rolled_back",
    "apply_rollback_failed",
    "interrupted_transaction",
    "ist_state_missing",
    "invalid_input",
    "capability_unsupported",
    "ist_state_protected",
    "privilege_denied",
    "security_violation",
    "adapter_not_found",
    "parse_error",
    "unsupported_version",
  ];
  const shownAsIs = ["io", "serialization", "validation_failed", "snapshot_integrity_failed", "internal"];

  it.each(explained)("explains %s with its interface text", (kind) => {
    expect(explainedErrorKey(new BackendCommandError(kind, "m"))).toBe(`errors.${kind}`);
  });

  it.each(shownAsIs)("shows %s with the command's own message", (kind) => {
    expect(explainedErrorKey(new BackendCommandError(kind, "m"))).toBeNull();
  });

  it("explains nothing that is not a BackendCommandError", () => {
    expect(explainedErrorKey(new Error("invalid_input"))).toBeNull();
    expect(explainedErrorKey({ kind: "invalid_input", message: "m" })).toBeNull();
  });

  it.each([...explained, ...shownAsIs])("opens the recovery view only for the two recovery kinds: %s", (kind) => {
    const expected = kind === "apply_rollback_failed" || kind === "interrupted_transaction";
    expect(isRecoveryError(new BackendCommandError(kind, "m"))).toBe(expected);
  });
});
