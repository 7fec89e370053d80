import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackendCommandError } from "../bridge";
import { FakeTransport, failWithKind, failWithText } from "../test/fakeTransport";
import { KITTY_CAPS, fullView } from "../test/records";
import { WorkbenchController } from "./controller";
import { SAMPLE_DATA_KEY } from "./rules";
import { WorkbenchRoot } from "./WorkbenchRoot";

const CATALOGUE = {
  terminals: [
    { id: "kitty", name: "Kitty", installed: true },
    { id: "alacritty", name: "Alacritty", installed: true },
    { id: "wezterm", name: "WezTerm", installed: false },
  ],
  presets: [],
  starship_modules: [],
  fastfetch_modules: [],
};

type Args = Record<string, unknown>;
const SCAN_NONE = { candidates: [], orphaned_temp_files: [], unreadable: [], damaged_journals: [] };

function transport(): FakeTransport {
  return new FakeTransport()
    .answer("v2_symbol_font", "Symbols Nerd Font")
    .answer("scan_interrupted_transactions_cmd", SCAN_NONE)
    .answer("get_update_settings_cmd", { auto_check_enabled: false })
    .answer("set_backend_language", null)
    .answer("v2_get_catalog", CATALOGUE)
    .answer("v2_get_system_status", { terminal_found: false, app_version: "1.5.1", ist_captured: true, ist_file_count: 4 })
    .answer("v2_list_my_designs", [{ id: "m1", name: "Nacht", terminal_id: "Alacritty" }])
    .answer("v2_preview_distro_logo", { lines: ["/\\", "\\/"], small_available: false })
    .answer("v2_get_theme_pair", { light_design_id: null, dark_design_id: "m1", follow_system: false })
    .answer("v2_read_terminal_colors", fullView())
    .answer("v2_switch_terminal_draft", (a: Args) => ({ ...fullView(), terminal_id: a.terminalId }))
    .answer("v2_get_terminal_capabilities", KITTY_CAPS)
    .answer("v2_get_sync_state", { zones: [{ zone: "window", state: "drifted", drifted_files: ["/h/kitty.conf"] }] })
    .answer("v2_get_preview_identity", { user: "anna", host: "box" })
    .answer("v2_load_my_design", (a: Args) => ({ id: a.id, name: "Nacht", colors: fullView(), capabilities: KITTY_CAPS }))
    .answer("v2_switch_theme_pair", () => ({ id: "m1", name: "Nacht", colors: fullView(), capabilities: KITTY_CAPS }));
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function memory(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return { items, getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
}

let fake: FakeTransport;

async function mount(options: { storage?: Pick<Storage, "getItem" | "setItem"> | null; language?: "de" | "en" } = {}) {
  const controller = new WorkbenchController(options.storage ?? memory());
  render(<WorkbenchRoot controller={controller} initialLanguage={options.language ?? "de"} />);
  await flush();
  return controller;
}

async function onCanvas(c: WorkbenchController) {
  await act(() => c.loadSavedDesign({ id: "m1", terminal_id: "kitty" }));
  await advance(1000);
  fake.sent.length = 0;
}

const calls = (name: string) => fake.sent.filter((s) => s.cmd === name);

/** Answers to `cmd` wait until the returned function gives the reply. */
function held(cmd: string): (reply: unknown) => void {
  let release: (v: unknown) => void = () => {};
  fake.answer(cmd, () => new Promise((r) => (release = r)));
  return (reply) => release(reply);
}

beforeEach(() => {
  vi.useFakeTimers();
  fake = transport().install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
  document.documentElement.removeAttribute("style");
  delete document.documentElement.dataset.zwStartup;
});

describe("start-up", () => {
  it("cleans the symbol font, tells the language, then loads the five in parallel and stays on the gallery", async () => {
    fake.answer("v2_symbol_font", "Hack Nerd Font'); x{");
    const c = await mount({ language: "en" });
    // The header's window controls ask the window service as they mount; that is not start-up.
    const sent = fake.sent.filter((s) => !s.cmd.startsWith("plugin:window|"));
    const names = sent.map((s) => s.cmd);
    const language = names.indexOf("set_backend_language");
    expect(names[0]).toBe("v2_symbol_font");
    expect(sent[language].args).toEqual({ language: "en" });
    for (const cmd of ["v2_get_catalog", "v2_get_system_status", "v2_list_my_designs", "v2_preview_distro_logo", "v2_get_theme_pair"]) {
      expect([cmd, names.indexOf(cmd) > language]).toEqual([cmd, true]);
    }
    expect(names.indexOf("scan_interrupted_transactions_cmd")).toBeLessThan(language);
    expect(calls("v2_preview_distro_logo")[0].args).toEqual({ small: false, distro: null });
    expect(document.documentElement.style.getPropertyValue("--zw-symbol-font")).toBe("'Hack Nerd Font x'");
    const s = c.state;
    expect([s.terminalId, s.appVersion, s.istCaptured, s.istFileCount, s.distroLogoText, s.distroSmallAvailable]).toEqual([
      "kitty", "1.5.1", true, 4, "/\\\n\\/", false,
    ]);
    expect(s.myDesigns).toHaveLength(1);
    expect(document.getElementById("gallery-screen")!.className).toBe("screen");
    const canvas = document.getElementById("canvas-screen")!;
    expect([canvas.className, canvas.getAttribute("aria-hidden")]).toEqual(["screen hidden", "true"]);
    expect(calls("v2_get_sync_state")).toHaveLength(0);
    await advance(100);
    expect(document.documentElement.dataset.zwStartup).toBe("done");
  });

  it("a start sent before the first screen runs once, in the page's language, and shows its failure", async () => {
    fake.answer("v2_get_catalog", () => failWithText("boom"));
    const c = new WorkbenchController(memory());
    c.startEarly("en");
    render(<WorkbenchRoot controller={c} initialLanguage="en" />);
    await flush();
    expect(calls("set_backend_language").map((x) => x.args)).toEqual([{ language: "en" }]);
    expect(calls("v2_get_catalog")).toHaveLength(1);
    expect(c.state.error?.text).toBeTruthy();
    await advance(100);
    expect(document.documentElement.dataset.zwStartup).toBe("done");
  });

  it.each([
    [true, 1, "2.0.0"],
    ["true", 0, null],
    [1, 0, null],
    [false, 0, null],
    [undefined, 0, null],
  ])("auto_check_enabled %j: %i update checks", async (enabled, checks, update) => {
    fake.answer("get_update_settings_cmd", { auto_check_enabled: enabled });
    fake.answer("check_for_updates_cmd", { update_available: true, latest_version: "2.0.0", is_offline: false });
    const c = await mount();
    expect(calls("check_for_updates_cmd")).toHaveLength(checks);
    expect(c.state.availableUpdate).toBe(update);
  });

  it("an offline check leaves no update; failures of the side calls are ignored", async () => {
    fake.answer("get_update_settings_cmd", { auto_check_enabled: true });
    fake.answer("check_for_updates_cmd", { update_available: true, latest_version: "2.0.0", is_offline: true });
    fake.fail("v2_symbol_font", failWithText("no fc-list"));
    fake.fail("v2_list_my_designs", failWithText("broken"));
    fake.fail("v2_get_theme_pair", failWithText("broken"));
    fake.fail("v2_preview_distro_logo", failWithText("broken"));
    const c = await mount();
    expect([c.state.availableUpdate, c.state.myDesigns, c.state.themePair, c.state.distroLogoText, c.state.error]).toEqual([
      null, [], null, null, null,
    ]);
    expect(c.state.catalogue).toEqual(CATALOGUE);
  });

  it("a failed status is shown and nothing after it happens", async () => {
    fake.answer("v2_get_system_status", { terminal_found: true, terminal_name: "Alacritty" });
    fake.fail("v2_get_catalog", failWithText("catalogue unreadable"));
    const c = await mount();
    expect(screen.getByRole("alert").textContent).toContain("catalogue unreadable");
    expect([c.state.catalogue, c.state.terminalId]).toEqual([null, "kitty"]);
    await advance(100);
    expect(document.documentElement.dataset.zwStartup).toBe("done");
  });

  it("sends the data calls without waiting for the language, and shows the presets before a slow listing", async () => {
    held("set_backend_language");
    const designs = held("v2_list_my_designs");
    const c = await mount();
    expect(calls("v2_get_catalog")).toHaveLength(1);
    expect([c.state.catalogue, c.state.myDesigns]).toEqual([CATALOGUE, []]);
    expect(document.documentElement.dataset.zwStartup).toBeUndefined();
    designs([{ id: "m2", name: "Spät", terminal_id: "kitty" }]);
    await flush();
    expect(c.state.myDesigns.map((d) => d.id)).toEqual(["m2"]);
    await advance(100);
    expect(document.documentElement.dataset.zwStartup).toBe("done");
  });

  it("a side reply that arrives before a failed catalogue is not stored", async () => {
    const catalogue = held("v2_get_catalog");
    const c = await mount();
    catalogue(failWithText("catalogue unreadable"));
    await flush();
    expect([c.state.catalogue, c.state.myDesigns, c.state.themePair, c.state.distroLogoText]).toEqual([null, [], null, null]);
    expect(c.state.error?.text).toContain("catalogue unreadable");
  });

  it("takes the found terminal", async () => {
    fake.answer("v2_get_system_status", { terminal_found: true, terminal_name: "alacritty" });
    expect((await mount()).state.terminalId).toBe("alacritty");
  });
});

describe("entering and refreshing", () => {
  it("a saved design names its terminal, enters the canvas and fetches the identity once", async () => {
    const c = await mount();
    await act(() => c.loadSavedDesign({ id: "m1", terminal_id: "Alacritty" }));
    expect(calls("v2_load_my_design")[0].args).toEqual({ id: "m1", terminalId: "alacritty" });
    expect([c.state.terminalId, c.state.screen, c.state.design?.name, c.state.baseline === c.state.design]).toEqual([
      "alacritty", "canvas", "Nacht", true,
    ]);
    expect(document.getElementById("canvas-screen")!.className).toBe("screen");
    expect(document.getElementById("gallery-screen")!.getAttribute("aria-hidden")).toBe("true");
    expect(document.getElementById("terminal-canvas")).not.toBeNull();
    await flush();
    expect(c.state.identity).toEqual({ user: "anna", host: "box" });
    act(() => c.showGallery());
    await act(() => c.loadPairSide("dark"));
    expect(calls("v2_get_preview_identity")).toHaveLength(1);
    expect(calls("v2_switch_theme_pair")[0].args).toEqual({ mode: "dark", terminalId: "alacritty" });
    expect(document.getElementById("toast")!.textContent).toBe("„Nacht“ geladen");
  });

  it("a refresh records the replaced record; a stale one is dropped", async () => {
    const c = await mount();
    await onCanvas(c);
    const release = held("v2_read_terminal_colors");
    const slow = c.refreshDraft();
    expect(c.state.saving).toBe(true);
    fake.answer("v2_read_terminal_colors", { ...fullView(), draft_bg: "#333333" });
    await act(() => c.refreshDraft());
    expect([c.state.design?.bg, c.state.saving, c.history.history.past.length]).toEqual(["#333333", false, 1]);
    release({ ...fullView(), draft_bg: "#999999" });
    await act(() => slow);
    expect([c.state.design?.bg, c.history.history.past.length]).toEqual(["#333333", 1]);
    // Both asked before either was answered; the next one takes them from the cache.
    expect(calls("v2_get_terminal_capabilities")).toHaveLength(2);
    await act(() => c.refreshDraft());
    expect(calls("v2_get_terminal_capabilities")).toHaveLength(2);
  });

  it("a refresh still running when a design is entered does not replace it", async () => {
    const c = await mount();
    await onCanvas(c);
    const release = held("v2_read_terminal_colors");
    const slow = c.refreshDraft();
    await act(() => c.loadSavedDesign({ id: "m1", terminal_id: "kitty" }));
    const entered = c.state.design;
    release({ ...fullView(), draft_bg: "#999999" });
    await act(() => slow);
    expect([c.state.design === entered, c.history.history.past.length, c.state.saving]).toEqual([true, 0, false]);
  });

  it("keeps the read image data through a refresh and reads it for a new path", async () => {
    const image = { draft_logo_style: "image", draft_logo_image_path: "/p/a.png" };
    fake.answer("v2_load_my_design", () => ({ id: "m1", name: "N", colors: { ...fullView(), ...image }, capabilities: {} }));
    fake.answer("v2_read_logo_image_data_url", (a: Args) => `data:${a.path}`);
    const c = await mount();
    await act(() => c.loadSavedDesign({ id: "m1" }));
    await flush();
    expect(c.state.design?.logoImageDataUrl).toBe("data:/p/a.png");
    fake.answer("v2_read_terminal_colors", { ...fullView(), ...image, draft_bg: "#010101" });
    await act(() => c.refreshDraft());
    await flush();
    expect([c.state.design?.bg, c.state.design?.logoImageDataUrl]).toEqual(["#010101", "data:/p/a.png"]);
    expect(calls("v2_read_logo_image_data_url")).toHaveLength(1);
    fake.answer("v2_read_terminal_colors", { ...fullView(), ...image, draft_logo_image_path: "/p/b.png" });
    await act(() => c.refreshDraft());
    await flush();
    expect(c.state.design?.logoImageDataUrl).toBe("data:/p/b.png");
  });

  it("asks for the distribution logo when the logo's size or distribution changes", async () => {
    const c = await mount();
    await onCanvas(c);
    expect(calls("v2_preview_distro_logo")).toHaveLength(0);
    fake.answer("v2_read_terminal_colors", { ...fullView(), draft_logo_small: true, draft_logo_distro: "debian" });
    fake.answer("v2_preview_distro_logo", { lines: ["deb"], small_available: true });
    await act(() => c.refreshDraft());
    await flush();
    expect(calls("v2_preview_distro_logo").map((s) => s.args)).toEqual([{ small: true, distro: "debian" }]);
    expect([c.state.distroLogoText, c.state.distroSmallAvailable]).toEqual(["deb", true]);
  });
});

describe("a failed load or switch", () => {
  // The terminal goes back, so the shown record and the draft commands keep one terminal.
  it.each([
    ["a saved design for another terminal", "v2_load_my_design", (c: WorkbenchController) => c.loadSavedDesign({ id: "m2", terminal_id: "Alacritty" })],
    ["a terminal switch", "v2_switch_terminal_draft", (c: WorkbenchController) => c.switchTerminal("alacritty")],
    ["a side of the pair", "v2_switch_theme_pair", (c: WorkbenchController) => c.loadPairSide("light")],
  ])("%s leaves terminal, design and accepted overwrites as they were", async (_label, cmd, load) => {
    const c = await mount();
    await onCanvas(c);
    act(() => c.acceptOverwrite("font"));
    const shown = c.state.design;
    fake.fail(cmd, failWithText(`${cmd} failed`));
    await act(async () => void (await load(c)));
    expect([c.state.terminalId, c.state.design === shown, c.state.acceptedOverwrite, c.state.screen]).toEqual([
      "kitty", true, ["font"], "canvas",
    ]);
    expect(screen.getByRole("alert").textContent).toContain(`${cmd} failed`);
    await act(() => c.refreshDraft());
    expect(calls("v2_read_terminal_colors").at(-1)!.args).toEqual({ terminalId: "kitty" });
  });

  it("a switch that succeeds keeps the terminal and empties the accepted overwrites", async () => {
    const c = await mount();
    await onCanvas(c);
    act(() => c.acceptOverwrite("font"));
    await act(() => c.switchTerminal("alacritty"));
    expect([c.state.terminalId, c.state.design?.terminalId, c.state.acceptedOverwrite]).toEqual(["alacritty", "alacritty", []]);
  });
});

describe("a refresh that finds the draft as it was", () => {
  it("records no step: an undo of it would change nothing", async () => {
    const c = await mount();
    await onCanvas(c);
    await act(() => c.refreshDraft());
    expect(c.history.canUndo).toBe(false);
    fake.answer("v2_read_terminal_colors", { ...fullView(), draft_bg: "#333333" });
    await act(() => c.refreshDraft());
    expect(c.history.history.past.map((r) => r.bg)).toEqual(["#202020"]);
  });
});

describe("sync state", () => {
  it("three edits within 500 ms give one call, for the state after the last", async () => {
    const c = await mount();
    await onCanvas(c);
    await act(() => c.refreshDraft());
    await advance(200);
    await act(() => c.refreshDraft());
    await advance(200);
    await act(() => c.switchTerminal("alacritty"));
    await advance(499);
    expect(calls("v2_get_sync_state")).toHaveLength(0);
    await advance(1);
    expect(calls("v2_get_sync_state").map((s) => s.args)).toEqual([{ terminalId: "alacritty" }]);
    expect(c.state.syncZones?.window.drifted_files).toEqual(["/h/kitty.conf"]);
  });

  it("a focus event reads it again after 500 ms; a reply after a newer change is dropped", async () => {
    const c = await mount();
    await onCanvas(c);
    fireEvent.focus(window);
    await advance(499);
    expect(calls("v2_get_sync_state")).toHaveLength(0);
    const release = held("v2_get_sync_state");
    await advance(1);
    expect(calls("v2_get_sync_state")).toHaveLength(1);
    fake.answer("v2_get_sync_state", { zones: [{ zone: "logo", state: "in_sync", drifted_files: [] }] });
    act(() => c.bumpSync());
    release({ zones: [{ zone: "font", state: "drifted", drifted_files: ["/stale"] }] });
    await flush();
    expect(Object.keys(c.state.syncZones ?? {})).toEqual(["window"]);
    await advance(500);
    expect(Object.keys(c.state.syncZones ?? {})).toEqual(["logo"]);
  });

  it("is not read on the gallery", async () => {
    await mount();
    fireEvent.focus(window);
    await advance(2000);
    expect(calls("v2_get_sync_state")).toHaveLength(0);
  });

  it("the apply dialog for all terminals lists every installed terminal's drifted files once", async () => {
    fake.answer("v2_get_sync_state", (a: Args) =>
      a.terminalId === "alacritty"
        ? failWithText("unreadable")
        : { zones: [{ zone: "window", state: "drifted", drifted_files: ["/a", "/b"] }, { zone: "font", state: "drifted", drifted_files: ["/a"] }] },
    );
    const c = await mount();
    await onCanvas(c);
    expect(c.driftedFilesForApply()).toEqual(["/a", "/b"]);
    act(() => {
      c.setApplyAll(true);
      c.openConfirm("apply");
    });
    await flush();
    expect(calls("v2_get_sync_state").map((s) => s.args.terminalId).sort()).toEqual(["alacritty", "kitty"]);
    expect(c.driftedFilesForApply()).toEqual(["/a", "/b"]);
    act(() => c.closeConfirm());
    expect(c.state.allDriftedFiles).toBeNull();
  });

  it("adopting a zone drops its accepted overwrite, refreshes and reads the state again", async () => {
    const c = await mount();
    await onCanvas(c);
    act(() => {
      c.acceptOverwrite("window");
      c.acceptOverwrite("window");
      c.acceptOverwrite("font");
    });
    expect(c.state.acceptedOverwrite).toEqual(["window", "font"]);
    // The adoption writes the live window into the draft.
    fake.answer("v2_read_terminal_colors", { ...fullView(), draft_bg: "#101010" });
    await act(() => c.adoptZone("window"));
    expect(calls("v2_adopt_system_zone")[0].args).toEqual({ terminalId: "kitty", zone: "window" });
    expect([c.state.acceptedOverwrite, c.history.history.past.length]).toEqual([["font"], 1]);
    await advance(500);
    expect(calls("v2_get_sync_state")).toHaveLength(1);
  });
});

describe("recovery banner", () => {
  const banner = () => screen.queryByTestId("recovery-banner");

  it.each([
    ["a list of two", [{}, {}], "de", "2 frühere Vorgänge wurden unterbrochen. Neue Änderungen sind gesperrt, bis du entscheidest."],
    ["1 + 2 + 0", { candidates: [{}], unreadable: [{}, {}], damaged_journals: [] }, "en", "3 earlier operations were interrupted. New changes are blocked until you decide."],
    ["one candidate", { candidates: [{}] }, "de", "Ein früherer Vorgang wurde unterbrochen. Neue Änderungen sind gesperrt, bis du entscheidest."],
  ] as const)("%s", async (_label, reply, language, text) => {
    fake.answer("scan_interrupted_transactions_cmd", reply);
    await mount({ language });
    expect(banner()?.querySelector("span")?.textContent).toBe(text);
    expect(banner()?.getAttribute("role")).toBe("alert");
  });

  it("hides while the backup dialog is open and comes back after it closes while the count stays", async () => {
    fake.answer("scan_interrupted_transactions_cmd", { candidates: [{}], unreadable: [{}, {}], damaged_journals: [] });
    const c = await mount();
    fireEvent.click(screen.getByRole("button", { name: "Jetzt klären" }));
    expect([c.state.modal, banner()]).toEqual(["backup", null]);
    act(() => c.closeModal());
    await flush();
    // Start-up, the dialog's own load, and the shell's rescan on closing.
    expect(calls("scan_interrupted_transactions_cmd")).toHaveLength(3);
    expect(banner()).not.toBeNull();
    fake.answer("scan_interrupted_transactions_cmd", SCAN_NONE);
    act(() => c.backupActionDone());
    await flush();
    expect(banner()).toBeNull();
  });

  it("a failed scan keeps the count", async () => {
    fake.answer("scan_interrupted_transactions_cmd", [{}]);
    const c = await mount();
    fake.fail("scan_interrupted_transactions_cmd", failWithText("locked"));
    await act(() => c.scanInterrupted());
    expect(c.state.interruptedCount).toBe(1);
  });

  it.each(["interrupted_transaction", "apply_rollback_failed"])("a failure of kind %s scans and opens the backup dialog", async (kind) => {
    const c = await mount();
    await onCanvas(c);
    act(() => c.openModal("tools"));
    fake.answer("scan_interrupted_transactions_cmd", [{}]);
    fake.fail("v2_export_current_draft_mirv", failWithKind(kind, "journal pending"));
    await act(async () => void (await c.actions.exportDesignFile()));
    await flush();
    expect([c.state.modal, c.state.interruptedCount]).toEqual(["backup", 1]);
    expect(screen.getByRole("alert").textContent).toBeTruthy();
  });

  it("other failures open nothing", async () => {
    const c = await mount();
    act(() => c.handleError(new BackendCommandError("invalid_input", "bad")));
    expect(c.state.modal).toBeNull();
    expect(calls("scan_interrupted_transactions_cmd")).toHaveLength(1);
  });
});

describe("dialogs, messages and keys", () => {
  it("keeps at most one of modal and confirmation; the palette toggles; modal changes clear the error", async () => {
    const c = await mount();
    act(() => c.openConfirm("apply"));
    act(() => c.handleError(new Error("x")));
    act(() => c.openModal("tools"));
    expect([c.state.modal, c.state.confirm, c.state.error]).toEqual(["tools", null, null]);
    act(() => c.openConfirm("restore"));
    expect([c.state.modal, c.state.confirm]).toEqual([null, "restore"]);
    act(() => c.togglePalette());
    act(() => c.togglePalette());
    expect(c.state.modal).toBeNull();
    act(() => c.checkForUpdates());
    expect([c.state.modal, c.state.statusCheckOnOpen]).toEqual(["status", true]);
    act(() => c.closeModal());
    expect(c.state.statusCheckOnOpen).toBe(false);
  });

  it("a newer toast is not removed by the older one's time", async () => {
    const c = await mount();
    act(() => c.showToast("eins"));
    const first = c.state.toast!.id;
    act(() => c.showToast("zwei"));
    act(() => c.expireToast(first));
    expect(document.getElementById("toast")!.textContent).toBe("zwei");
    act(() => c.expireToast(c.state.toast!.id));
    expect(c.state.toast).toBeNull();
  });

  it("Ctrl+Z in a text field and Ctrl+Y on the gallery do nothing; on the canvas they step", async () => {
    const c = await mount();
    await onCanvas(c);
    fake.answer("v2_read_terminal_colors", { ...fullView(), draft_bg: "#454545" });
    await act(() => c.refreshDraft());
    fake.sent.length = 0;
    const field = document.createElement("input");
    document.body.append(field);
    fireEvent.keyDown(field, { key: "z", ctrlKey: true });
    await flush();
    expect(fake.sent).toHaveLength(0);
    act(() => c.showGallery());
    fireEvent.keyDown(window, { key: "y", ctrlKey: true });
    await flush();
    expect([fake.sent.length, c.history.history.past.length]).toEqual([0, 1]);
    act(() => c.returnToCanvas());
    fireEvent.keyDown(document.body, { key: "z", ctrlKey: true });
    await flush();
    expect(calls("v2_save_draft_colors")).toHaveLength(1);
    expect(c.history.history.future).toHaveLength(1);
    const palette = fireEvent.keyDown(window, { key: "K", ctrlKey: true });
    expect([palette, c.state.modal]).toEqual([false, "palette"]);
    field.remove();
  });

  it.each([
    ["refused storage", null, false],
    ["stored 1", "1", true],
  ])("sample data from %s, and a toggle that works and is written", async (_label, stored, start) => {
    const refused = {
      getItem: () => {
        throw new DOMException("denied", "SecurityError");
      },
      setItem: () => {
        throw new DOMException("denied", "SecurityError");
      },
    };
    const storage = stored === null ? refused : memory({ [SAMPLE_DATA_KEY]: stored });
    const c = await mount({ storage });
    expect(c.state.sampleData).toBe(start);
    act(() => c.toggleSampleData());
    expect(c.state.sampleData).toBe(!start);
    act(() => c.toggleSampleData());
    expect(c.state.sampleData).toBe(start);
    if ("items" in storage) expect(storage.items.get(SAMPLE_DATA_KEY)).toBe(start ? "1" : "0");
  });

  it("a language change drops the capability cache, reloads the catalogue and refreshes the draft, as no undo step", async () => {
    const c = await mount();
    await onCanvas(c);
    act(() => c.setActiveZone("prompt"));
    await act(() => c.languageChanged("en"));
    await act(() => c.languageChanged("de"));
    expect(fake.names()).toEqual([
      ...["v2_get_catalog", "v2_get_terminal_capabilities", "v2_read_terminal_colors"],
      ...["v2_get_catalog", "v2_get_terminal_capabilities", "v2_read_terminal_colors"],
    ]);
    expect(c.history.history.past).toHaveLength(0);
    expect(c.state.activeZone).toBe("prompt");
  });

  it("a reload after apply makes the record the baseline, keeps the history and shows the message", async () => {
    const c = await mount();
    await onCanvas(c);
    fake.answer("v2_read_terminal_colors", { ...fullView(), draft_bg: "#121212" });
    await act(() => c.refreshDraft());
    act(() => c.acceptOverwrite("font"));
    fake.answer("v2_get_system_status", { ist_captured: true, ist_file_count: 9 });
    await act(() => c.reloadAfterFileChange("apply", "Angewendet."));
    const s = c.state;
    expect([s.baseline === s.design, s.appliedThisSession, s.acceptedOverwrite, s.istFileCount, c.history.history.past.length]).toEqual([
      true, true, [], 9, 1,
    ]);
    expect(document.getElementById("toast")!.textContent).toBe("Angewendet.");
  });
});
