// The disable-area, presets, foreign-package and save dialogs as the shell opens and answers them.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WorkbenchController, WorkbenchRoot } from "../shell";
import { FakeTransport, failWithText } from "../test/fakeTransport";
import { KITTY_CAPS, fullView } from "../test/records";

let fake: FakeTransport;
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const count = (cmd: string) => fake.sent.filter((s) => s.cmd === cmd).length;

async function mount() {
  const controller = new WorkbenchController(null);
  render(<WorkbenchRoot controller={controller} initialLanguage="de" />);
  await advance(0);
  await act(() => controller.loadSavedDesign({ id: "m1", terminal_id: "kitty" }));
  await advance(600);
  return controller;
}

beforeEach(() => {
  vi.useFakeTimers();
  fake = new FakeTransport()
    .answer("scan_interrupted_transactions_cmd", { candidates: [], orphaned_temp_files: [], unreadable: [], damaged_journals: [] })
    .answer("get_update_settings_cmd", { auto_check_enabled: false })
    .answer("v2_get_catalog", { terminals: [{ id: "kitty", name: "Kitty", installed: true }] })
    .answer("v2_get_system_status", { terminal_found: false, app_version: "1.5.1" })
    .answer("v2_list_my_designs", [{ id: "m1", name: "Nacht", terminal_id: "kitty" }])
    .answer("v2_read_terminal_colors", fullView())
    .answer("v2_get_terminal_capabilities", KITTY_CAPS)
    .answer("v2_get_sync_state", { zones: [] })
    .answer("v2_load_my_design", () => ({ id: "m1", name: "Nacht", colors: fullView(), capabilities: KITTY_CAPS }))
    .install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
});

describe("dialogs the shell answers", () => {
  it("a disabled area reloads the draft as the new baseline and toasts the message", async () => {
    fake
      .answer("v2_preview_disable_area", { area: "terminal:kitty", has_changes: true, affected_paths: ["/h/kitty.conf"], diff_lines: [], notice: null })
      .answer("v2_disable_area", { changed_files: ["/h/kitty.conf"], verified: true, detail: null, journal_warning: null });
    const c = await mount();
    await act(() => c.openModal("disable"));
    await advance(0);
    const reads = count("v2_read_terminal_colors");
    fireEvent.click(screen.getByRole("button", { name: "Bereich jetzt abschalten" }));
    await advance(0);
    expect(c.state.modal).toBeNull();
    expect(count("v2_read_terminal_colors")).toBe(reads + 1);
    expect(c.state.baseline).toBe(c.state.design);
    expect(c.state.toast?.text).toBe("Terminal: Kitty abgeschaltet (1 Datei(en) aktualisiert).");
  });

  it("a preset import refreshes the draft and toasts", async () => {
    fake
      .answer("list_starship_presets_cmd", ["tokyo-night"])
      .answer("list_fastfetch_presets_cmd", [])
      .answer("import_starship_preset_cmd", { layout: { lines: [[{ module: "time", enabled: true }]] }, add_newline: null });
    const c = await mount();
    await act(() => c.openModal("presets"));
    await advance(0);
    const reads = count("v2_read_terminal_colors");
    fireEvent.click(screen.getByRole("button", { name: "Laden" }));
    await advance(0);
    expect([c.state.modal, count("v2_read_terminal_colors"), c.state.toast?.text]).toEqual([null, reads + 1, "Starship-Vorlage „tokyo-night“ geladen."]);
  });

  it("the save dialog offers the loaded design; a failure stays in its line, not as an error toast", async () => {
    fake.fail("v2_update_my_design", failWithText("disk full"));
    const c = await mount();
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
    const c = await mount();
    await act(() => c.openModal("foreign"));
    const lists = count("v2_list_my_designs");
    fireEvent.click(screen.getByRole("button", { name: "Paket wählen …" }));
    await advance(0);
    fireEvent.click(screen.getByRole("button", { name: "Importieren" }));
    await advance(0);
    expect([c.state.modal, count("v2_list_my_designs"), c.state.toast?.text]).toEqual([null, lists + 1, "Design-Paket importiert."]);
  });
});
