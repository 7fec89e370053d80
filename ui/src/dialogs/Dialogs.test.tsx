import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useEffect, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WorkbenchController, WorkbenchRoot, type SlotProps } from "../shell";
import { FakeTransport, failWithText } from "../test/fakeTransport";
import { KITTY_CAPS, fullView } from "../test/records";

const SCAN_NONE = { candidates: [], orphaned_temp_files: [], unreadable: [], damaged_journals: [] };

function transport(): FakeTransport {
  return new FakeTransport()
    .answer("scan_interrupted_transactions_cmd", SCAN_NONE)
    .answer("get_update_settings_cmd", { auto_check_enabled: false })
    .answer("v2_get_catalog", { terminals: [{ id: "kitty", name: "Kitty", installed: true }] })
    .answer("v2_get_system_status", { terminal_found: false, app_version: "1.5.1" })
    .answer("v2_list_my_designs", [{ id: "m1", name: "Nacht", terminal_id: "kitty" }])
    .answer("v2_read_terminal_colors", fullView())
    .answer("v2_get_terminal_capabilities", KITTY_CAPS)
    .answer("v2_get_sync_state", { zones: [] })
    .answer("v2_list_timeline_snapshots", [{ id: "s1", time: "2026-03-05T14:07:00", name: "Morgens" }])
    .answer("v2_load_my_design", () => ({ id: "m1", name: "Nacht", colors: fullView(), capabilities: KITTY_CAPS }));
}

/** The symbol browser's control, drawn 100 ms after its zone opens, as a late advanced part is. */
function LateSymbolControl() {
  const [drawn, setDrawn] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setDrawn(true), 100);
    return () => clearTimeout(timer);
  }, []);
  return drawn ? (
    <div data-setting-id="fontCursor.symbolBrowse">
      <button type="button">symbols</button>
    </div>
  ) : null;
}

/** A zone panel that holds the opacity control in the window zone only, and shows the handed row. */
function ZonePanel({ state }: SlotProps) {
  return (
    <div data-testid="zone-panel" data-pending={state.pendingSetting?.settingId ?? ""}>
      {state.activeZone === "background" ? (
        <div data-setting-id="window.opacity">
          <span>Deckkraft</span>
          <input aria-label="opacity" type="range" />
        </div>
      ) : null}
      {state.activeZone === "font-cursor" ? <LateSymbolControl /> : null}
      <div data-setting-id="window.opacityExtra">
        <input aria-label="decoy" />
      </div>
    </div>
  );
}

let fake: FakeTransport;
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const ctrlK = () => act(() => void fireEvent.keyDown(window, { key: "K", ctrlKey: true }));

async function mount(withDesign: boolean) {
  const controller = new WorkbenchController(null);
  render(<WorkbenchRoot controller={controller} initialLanguage="de" slots={{ ZonePanel }} />);
  await advance(0);
  if (withDesign) {
    await act(() => controller.loadSavedDesign({ id: "m1", terminal_id: "kitty" }));
    await advance(600);
  }
  return controller;
}

async function search(query: string) {
  await ctrlK();
  await advance(0);
  fireEvent.change(screen.getByTestId("palette-query"), { target: { value: query } });
}

async function choose(query: string, testId: string) {
  await search(query);
  fireEvent.click(screen.getByTestId(testId));
}

beforeEach(() => {
  vi.useFakeTimers();
  fake = transport().install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
});

describe("dialogs slot", () => {
  it("Ctrl+K on the gallery opens the palette with the focus in its field and closes it again", async () => {
    const c = await mount(false);
    await ctrlK();
    await advance(0);
    expect(c.state.modal).toBe("palette");
    expect(document.activeElement).toBe(screen.getByTestId("palette-query"));
    await ctrlK();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("runs the palette's actions through the shell: dialogs by the modal, the rest by the shared actions", async () => {
    const c = await mount(true);
    await choose("status", "palette-action-status");
    expect(c.state.modal).toBe("status");
    for (const [id, modal] of [["presets", "presets"], ["save", "save"], ["backup", "backup"], ["disable-area", "disable"], ["tools", "tools"]] as const) {
      await act(() => c.closeModal());
      await choose("", `palette-action-${id}`);
      expect([id, c.state.modal]).toEqual([id, modal]);
    }
    await act(() => c.closeModal());
    await choose("galerie", "palette-action-gallery");
    expect([c.state.modal, c.state.screen]).toEqual([null, "gallery"]);

    fake.answer("v2_open_manual", null);
    await choose("handbuch", "palette-action-manual");
    await advance(0);
    expect(fake.sent.at(-1)).toEqual({ cmd: "v2_open_manual", args: { lang: "de", anchor: null } });

    fake.answer("v2_load_timeline_snapshot", null);
    await search("morgens");
    fireEvent.click(screen.getByText("Stand aus dem Zeitstrahl laden: 05.03.26, 14:07 (Morgens)"));
    await advance(0);
    expect(c.state.modal).toBeNull();
    expect(fake.sent.filter((s) => s.cmd === "v2_load_timeline_snapshot").map((s) => s.args)).toEqual([{ snapshotId: "s1" }]);
  });

  it("a chosen setting opens its zone on the canvas and its control has the focus 40 ms later", async () => {
    const c = await mount(true);
    c.showGallery();
    c.setSystemHubOpen(true);
    await choose("deckkraft", "palette-setting-window.opacity");
    expect([c.state.modal, c.state.screen, c.state.systemHubOpen, c.state.activeZone]).toEqual([null, "canvas", false, "background"]);
    expect(screen.getByTestId("zone-panel").dataset.pending).toBe("window.opacity");
    const control = screen.getByLabelText("opacity");
    await advance(39);
    expect(document.activeElement).not.toBe(control);
    await advance(1);
    expect(document.activeElement).toBe(control);
    expect(c.state.pendingSetting).toBeNull();
    expect(screen.getByTestId("zone-panel").dataset.pending).toBe("");
  });

  it("a zone change while the row is remembered waits its 40 ms again", async () => {
    const c = await mount(true);
    await choose("deckkraft", "palette-setting-window.opacity");
    await advance(30);
    await act(() => c.setActiveZone("logo"));
    await advance(30);
    expect(c.state.pendingSetting?.settingId).toBe("window.opacity");
    await act(() => c.setActiveZone("background"));
    await advance(40);
    expect(document.activeElement).toBe(screen.getByLabelText("opacity"));
    expect(c.state.pendingSetting).toBeNull();
  });

  it("a control drawn after the 40 ms gets the focus when it appears, not once the user has moved on", async () => {
    const c = await mount(true);
    await choose("nerd-font-symbole", "palette-setting-fontCursor.symbolBrowse");
    await advance(40);
    expect(c.state.pendingSetting).toBeNull();
    await advance(60);
    expect(document.activeElement).toBe(screen.getByText("symbols"));

    await act(() => c.setActiveZone("background"));
    await choose("nerd-font-symbole", "palette-setting-fontCursor.symbolBrowse");
    await advance(50);
    screen.getByLabelText("decoy").focus();
    await advance(100);
    expect(screen.getByText("symbols")).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByLabelText("decoy"));
  });

  it("moves no focus when the setting's element is absent", async () => {
    const c = await mount(true);
    await choose("logo-stil", "palette-setting-logo.style");
    const before = document.activeElement;
    await advance(40);
    expect(c.state.activeZone).toBe("logo");
    expect(document.activeElement).toBe(before);
    expect(c.state.pendingSetting).toBeNull();
  });
});

describe("backup dialog in the shell", () => {
  const count = (cmd: string) => fake.sent.filter((s) => s.cmd === cmd).length;

  it("reloads the draft after a resolved change, only toasts an exported copy, and rescans each time", async () => {
    fake
      .answer("scan_interrupted_transactions_cmd", { candidates: [{ transaction_id: "tx1", kind: "complete", files: [] }] })
      .answer("get_ist_state_info", { files: [{ path: "/a" }] })
      .answer("export_ist_backup_cmd", "/b/ist.json");
    const c = await mount(true);
    c.openModal("backup");
    await advance(0);
    const reads = count("v2_read_terminal_colors");
    const scans = count("scan_interrupted_transactions_cmd");
    fake.answer("scan_interrupted_transactions_cmd", SCAN_NONE);
    fireEvent.click(screen.getByRole("button", { name: "Änderung abschließen" }));
    await advance(0);
    expect(fake.sent.filter((s) => s.cmd === "resolve_interrupted_transaction_cmd").map((s) => s.args)).toEqual([
      { transactionId: "tx1", action: "finalize" },
    ]);
    // The dialog's reload and the shell's banner scan.
    expect(count("scan_interrupted_transactions_cmd")).toBe(scans + 2);
    expect(count("v2_read_terminal_colors")).toBe(reads + 1);
    expect([c.state.toast?.text, c.state.interruptedCount]).toEqual(["Unterbrochene Transaktion bereinigt.", 0]);

    fireEvent.click(screen.getByRole("button", { name: "Extra 1:1-Kopie sichern" }));
    await advance(0);
    expect(count("v2_read_terminal_colors")).toBe(reads + 1);
    expect(c.state.toast?.text).toBe("Sicherungsdatei exportiert: /b/ist.json");
  });
});

describe("dialogs the shell answers", () => {
  it("a disabled area reloads the draft as the new baseline and toasts the message", async () => {
    fake
      .answer("v2_preview_disable_area", { area: "terminal:kitty", has_changes: true, affected_paths: ["/h/kitty.conf"], diff_lines: [], notice: null })
      .answer("v2_disable_area", { changed_files: ["/h/kitty.conf"], verified: true, detail: null, journal_warning: null });
    const c = await mount(true);
    await act(() => c.openModal("disable"));
    await advance(0);
    const reads = fake.argsOf("v2_read_terminal_colors").length;
    fireEvent.click(screen.getByRole("button", { name: "Bereich jetzt abschalten" }));
    await advance(0);
    expect(c.state.modal).toBeNull();
    expect(fake.argsOf("v2_read_terminal_colors").length).toBe(reads + 1);
    expect(c.state.baseline).toBe(c.state.design);
    expect(c.state.toast?.text).toBe("Terminal: Kitty abgeschaltet (1 Datei(en) aktualisiert).");
  });

  it("a preset import refreshes the draft and toasts", async () => {
    fake
      .answer("list_starship_presets_cmd", ["tokyo-night"])
      .answer("list_fastfetch_presets_cmd", [])
      .answer("import_starship_preset_cmd", { layout: { lines: [[{ module: "time", enabled: true }]] }, add_newline: null });
    const c = await mount(true);
    await act(() => c.openModal("presets"));
    await advance(0);
    const reads = fake.argsOf("v2_read_terminal_colors").length;
    fireEvent.click(screen.getByRole("button", { name: "Laden" }));
    await advance(0);
    expect([c.state.modal, fake.argsOf("v2_read_terminal_colors").length, c.state.toast?.text]).toEqual([null, reads + 1, "Starship-Vorlage „tokyo-night“ geladen."]);
  });

  it("a prompt preset taken on the gallery reads no draft into being", async () => {
    fake
      .answer("list_starship_presets_cmd", ["tokyo-night"])
      .answer("list_fastfetch_presets_cmd", [])
      .answer("import_starship_preset_cmd", { layout: { lines: [] }, add_newline: true });
    const c = await mount(false);
    await act(() => c.openModal("presets"));
    await advance(0);
    fireEvent.click(screen.getByRole("button", { name: "Laden" }));
    await advance(0);
    expect([c.state.design, c.state.screen, fake.argsOf("v2_read_terminal_colors").length]).toEqual([null, "gallery", 0]);
    expect(c.state.toast?.text).toBe("Starship-Vorlage „tokyo-night“ geladen.");
  });

  it("the save dialog offers the loaded design; a failure stays in its line, not as an error toast", async () => {
    fake.fail("v2_update_my_design", failWithText("disk full"));
    const c = await mount(true);
    await act(() => c.openModal("save"));
    expect((screen.getByLabelText("Name des Entwurfs") as HTMLInputElement).value).toBe("Nacht");
    fireEvent.click(screen.getByRole("button", { name: "In „Nacht“ speichern" }));
    await advance(0);
    expect([c.state.modal, c.state.error]).toEqual(["save", null]);
    expect(screen.getByTestId("save-design-error").textContent).toBe("disk full");
  });

  it("an imported foreign package reloads the saved designs and toasts", async () => {
    fake
      .answer("pick_foreign_package_path_cmd", "/h/p.tar.gz")
      .answer("inspect_foreign_package_cmd", { is_valid: true, warnings: [], script_notes: [], source_name: "P" });
    const c = await mount(true);
    await act(() => c.openModal("foreign"));
    const lists = fake.argsOf("v2_list_my_designs").length;
    fireEvent.click(screen.getByRole("button", { name: "Paket wählen …" }));
    await advance(0);
    fireEvent.click(screen.getByRole("button", { name: "Importieren" }));
    await advance(0);
    expect([c.state.modal, fake.argsOf("v2_list_my_designs").length, c.state.toast?.text]).toEqual([null, lists + 1, "Design-Paket importiert."]);
  });
});

describe("the question before a save drops entries of the user's fastfetch file", () => {
  const OVER = { ...fullView(), live_fetch_entries_over_limit: 150 };
  const question = () => screen.queryByTestId("fetch-entries-over-limit");
  const saves = () => fake.names().filter((n) => n.startsWith("v2_save_draft"));
  const ctrlZ = async () => {
    await act(() => void fireEvent.keyDown(window, { key: "z", ctrlKey: true }));
    await advance(0);
  };
  const answer = async (name: string) => {
    fireEvent.click(within(question()!).getByRole("button", { name }));
    await advance(0);
  };
  async function overLimit() {
    fake
      .answer("v2_load_my_design", () => ({ id: "m1", name: "Nacht", colors: OVER, capabilities: KITTY_CAPS }))
      .answer("v2_read_terminal_colors", OVER);
    const c = await mount(true);
    // One step back: the record before a fastfetch change.
    act(() => c.history.record({ ...c.state.design!, logoColor: "#123456" }));
    return c;
  }

  it("an undo asks first: cancel sends nothing and keeps the step, saving anyway replays it and asks no more", async () => {
    const c = await overLimit();
    await ctrlZ();
    expect(question()!.textContent).toContain("Deine fastfetch-Konfiguration hat 150 Einträge, der Entwurf hält höchstens 48.");
    await answer("Abbrechen");
    expect([question(), saves(), c.history.canUndo]).toEqual([null, [], true]);
    // The draft read after the undo holds the logo colour it took back.
    fake.answer("v2_read_terminal_colors", { ...OVER, draft_logo_color: "#123456" });
    await ctrlZ();
    await answer("Trotzdem speichern");
    expect(saves()).toContain("v2_save_draft_fastfetch");
    expect([c.history.canUndo, c.history.canRedo]).toEqual([false, true]);
    const sent = saves().length;
    await ctrlZ(); // nothing left to undo
    await act(() => void fireEvent.keyDown(window, { key: "y", ctrlKey: true }));
    await advance(0);
    expect(question()).toBeNull();
    expect(saves().length).toBeGreaterThan(sent);
  });

  it("a preset load asks over the presets dialog; the answer is forgotten with a new draft", async () => {
    fake
      .answer("list_starship_presets_cmd", [])
      .answer("list_fastfetch_presets_cmd", ["examples/9.jsonc"])
      .answer("import_fastfetch_preset_cmd", { layout: { items: [{ module: "os" }] }, report: {} });
    const c = await overLimit();
    await act(() => c.openModal("presets"));
    await advance(0);
    fireEvent.click(screen.getByRole("tab", { name: "Fastfetch-Vorlagen" }));
    fireEvent.click(screen.getByRole("button", { name: "Laden" }));
    await advance(0);
    expect([question() !== null, saves(), c.state.modal]).toEqual([true, [], "presets"]);
    await answer("Trotzdem speichern");
    expect(saves()).toEqual(["v2_save_draft_fastfetch"]);
    await act(() => c.loadSavedDesign({ id: "m1", terminal_id: "kitty" }));
    await advance(600);
    act(() => c.history.record({ ...c.state.design!, logoColor: "#123456" }));
    await ctrlZ();
    expect(question()).not.toBeNull();
  });
});

describe("the apply confirmation in the shell", () => {
  const APPLIED = {
    terminal_id: "kitty",
    applied_files: ["/h/.config/kitty/zarnwick.conf"],
    journal_warning: null,
    warnings: [],
    components: [{ component: "kitty", files: [], result: "reloaded", message_code: "reloaded", detail: null }],
  };

  it("Apply from the bottom bar lists the sync state's drifted files, applies them and reloads with the outcome as toast", async () => {
    fake
      .answer("v2_get_sync_state", { zones: [{ zone: "window", state: "drifted", drifted_files: ["/h/.config/kitty/kitty.conf"] }] })
      .answer("v2_preview_draft_diff", { has_changes: true, lines: ["+x"], target_path: "/h/.config/kitty/zarnwick.conf" })
      .answer("v2_apply_draft", APPLIED)
      .answer("v2_get_system_status", { ist_captured: true, ist_file_count: 3 });
    const c = await mount(true);
    fireEvent.click(document.getElementById("btn-apply-top")!);
    await advance(0);
    expect(screen.getByTestId("apply-drift-warning").textContent).toContain("kitty.conf");
    fireEvent.click(screen.getByTestId("apply-now"));
    await advance(0);
    expect(fake.argsOf("v2_apply_draft")).toEqual([{ terminalId: "kitty", applyAll: false, overwriteDrifted: ["/h/.config/kitty/kitty.conf"] }]);
    expect(screen.queryByTestId("apply-dialog")).toBeNull();
    expect(document.getElementById("toast")?.textContent).toBe("Angewendet. Kitty: sofort neu geladen.");
    expect([c.state.confirm, c.state.appliedThisSession, c.state.baseline === c.state.design, c.state.istFileCount]).toEqual([null, true, true, 3]);
  });

  it("with applyAll on, the drifted files of every installed terminal are gathered", async () => {
    fake
      .answer("v2_get_catalog", { terminals: [{ id: "kitty", name: "Kitty", installed: true }, { id: "foot", name: "Foot", installed: true }] })
      .answer("v2_get_sync_state", (a: Record<string, unknown>) => ({ zones: [{ zone: "window", state: "drifted", drifted_files: [`/h/${a.terminalId}.conf`] }] }))
      .answer("v2_preview_draft_diff", { has_changes: false, lines: [] });
    const c = await mount(true);
    act(() => c.setApplyAll(true));
    act(() => c.openConfirm("apply"));
    await advance(0);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Auf alle installierten Terminals anwenden?");
    expect(screen.getByTestId("apply-drift-warning").textContent).toContain("kitty.conf, foot.conf");
  });
});
