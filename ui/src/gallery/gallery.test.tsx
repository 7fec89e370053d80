import { displayWidth } from "../preview/text";
import { boxStyle, rowEdges } from "../preview/boxes";
import { lookFor } from "./looks";
import { act, cleanup, fireEvent, render, within } from "@testing-library/react";
import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WorkbenchController } from "../shell/controller";
import { WorkbenchRoot } from "../shell/WorkbenchRoot";
import { FakeTransport, failWithText } from "../test/fakeTransport";
import { KITTY_CAPS, fullView } from "../test/records";
import { MAX_DESIGN_FILE_BYTES, gridMove } from "./GalleryScreen";
import { TYPING_STEP_MS } from "./PresetCard";
import type { CataloguePreset } from "./types";

const catalogueFile = resolve(process.cwd(), "../tests/library/catalog/golden/catalog_de.json");
const CATALOGUE = {
  ...(JSON.parse(readFileSync(catalogueFile, "utf8")) as { presets: CataloguePreset[] }),
  terminals: [{ id: "kitty", name: "Kitty", installed: true }],
};
const PRESETS = CATALOGUE.presets;
const UNKNOWN: CataloguePreset = { ...PRESETS[1], id: "no-such-look", name: "Ohne Look" };
const GOLDEN = resolve(process.cwd(), "src/gallery/golden/presetLoad.json");

type Args = Record<string, unknown>;
const SCAN_NONE = { candidates: [], orphaned_temp_files: [], unreadable: [], damaged_journals: [] };

function transport(): FakeTransport {
  return new FakeTransport()
    .answer("scan_interrupted_transactions_cmd", SCAN_NONE)
    .answer("get_update_settings_cmd", { auto_check_enabled: false })
    .answer("v2_get_catalog", CATALOGUE)
    .answer("v2_get_system_status", { terminal_found: false, ist_captured: true, ist_file_count: 2 })
    .answer("v2_list_my_designs", [{ id: "m1", name: "Nacht", terminal_id: "kitty", bg_hex: "#101010", fg_hex: "#eeeeee" }])
    .answer("v2_preview_distro_logo", { lines: ["/\\", "\\/"], small_available: true })
    .answer("v2_read_terminal_colors", fullView())
    .answer("v2_get_terminal_capabilities", KITTY_CAPS)
    .answer("v2_load_preset", (a: Args) => ({ id: `p-${String(a.name)}`, name: a.name }))
    .answer("v2_load_my_design", (a: Args) => ({ id: a.id, name: "Nacht", colors: fullView(), capabilities: KITTY_CAPS }))
    .answer("v2_import_mirv", { name: "Importiert" });
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
/** Steps the typing line: each character's timer starts only after the one before was drawn. */
async function typeSteps(n: number) {
  for (let i = 0; i < n; i++) await advance(TYPING_STEP_MS);
}

let fake: FakeTransport;

async function mount(language: "de" | "en" = "de") {
  const controller = new WorkbenchController(null);
  render(<WorkbenchRoot controller={controller} initialLanguage={language} />);
  await flush();
  return controller;
}

const gallery = () => within(document.getElementById("gallery-screen")!);

beforeEach(() => {
  vi.useFakeTimers();
  fake = transport().install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("opening a preset", () => {
  it("sends each look's arguments in order (golden log), an unknown id loading like nordic-ember", async () => {
    const c = await mount();
    const log: Record<string, unknown> = {};
    for (const preset of [...PRESETS, UNKNOWN]) {
      fake.sent.length = 0;
      expect(await act(() => c.openPreset(preset))).toBe(true);
      log[preset.id] = fake.sent.filter((s) => s.cmd !== "v2_get_sync_state" && s.cmd !== "v2_get_preview_identity");
      expect(c.state.screen).toBe("canvas");
      expect(c.state.design).toMatchObject({ id: `p-${preset.name}`, name: preset.name, demoCmd: preset.demo_cmd });
    }
    const json = `${JSON.stringify(log, null, 2)}\n`;
    if (process.env.ZW_UPDATE_GOLDEN) writeFileSync(GOLDEN, json);
    expect(json).toBe(readFileSync(GOLDEN, "utf8"));
    // The look decides these fields; an unknown id gets nordic-ember's.
    const LOOK_FIELDS = ["logoStyle", "logoText", "logoGradientTo", "sysinfoValueColor", "showSysinfoIcons", "sysinfoSeparator", "alignValues", "alignGap", "treePrefixes", "groupBox", "groupTitles", "barMode", "barStyle"];
    const lookFields = (id: string) => {
      const entries = log[id] as { cmd: string; args: Args }[];
      const ff = entries.find((s) => s.cmd === "v2_save_draft_fastfetch")!.args.args as Args;
      const rest = entries.filter((s) => s.cmd === "v2_save_draft_prompt_options" || s.cmd === "v2_save_draft_prompt_details");
      return [Object.fromEntries(LOOK_FIELDS.map((k) => [k, ff[k]])), rest];
    };
    expect(lookFields("no-such-look")).toEqual(lookFields("nordic-ember"));
    expect(lookFields("tokyo-slate")).not.toEqual(lookFields("nordic-ember"));
  });

  it("the chosen terminal takes the preset, lower-cased; a click focuses, a double click opens", async () => {
    const c = await mount();
    act(() => c.store.set({ terminalId: "Alacritty" }));
    const card = document.querySelector<HTMLElement>('[data-preset-id="gruv-amber"]')!;
    fireEvent.click(card);
    expect(gallery().getByTestId("gallery-hero").dataset.presetId).toBe("gruv-amber");
    fireEvent.doubleClick(card);
    await flush();
    expect(fake.argsOf("v2_load_preset")[0]).toMatchObject({ terminalId: "alacritty", name: "Gruv Amber" });
    expect(c.state.screen).toBe("canvas");
    act(() => c.showGallery());
    fireEvent.click(gallery().getByRole("button", { name: "Diesen Entwurf öffnen →" }));
    await flush();
    expect(fake.argsOf("v2_load_preset").map((a) => a.name)).toEqual(["Gruv Amber", "Gruv Amber"]);
  });

  it("by keyboard: the grid is one tab stop, the arrows move the focus and the hero, Enter opens", async () => {
    const c = await mount();
    const cards = () => Array.from(document.querySelectorAll<HTMLElement>("#gallery-grid [data-preset-id]"));
    const stops = () => cards().filter((card) => card.tabIndex === 0).map((card) => card.dataset.presetId);
    const hero = () => gallery().getByTestId("gallery-hero").dataset.presetId;
    expect(cards().every((card) => card.getAttribute("role") === "button")).toBe(true);
    expect(gallery().getByRole("button", { name: "Gruv Amber" })).toBe(cards()[2]);
    expect(stops()).toEqual(["nordic-ember"]);
    cards()[0].focus();
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    expect([document.activeElement, hero(), stops()]).toEqual([cards()[2], "gruv-amber", ["gruv-amber"]]);
    fireEvent.keyDown(document.activeElement!, { key: "End" });
    expect(hero()).toBe("retro-crt-amber");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    expect(hero()).toBe("retro-crt-amber");
    fireEvent.keyDown(document.activeElement!, { key: "Home" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowLeft" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    expect([document.activeElement, hero()]).toEqual([cards()[1], "tokyo-slate"]);
    expect(fake.names()).not.toContain("v2_load_preset");
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    await flush();
    expect(fake.argsOf("v2_load_preset").map((a) => a.name)).toEqual(["Tokyo Slate"]);
    expect(c.state.screen).toBe("canvas");
  });

  it.each([
    // key, from, to: nine cards three to a row
    ["ArrowDown", 1, 4],
    ["ArrowDown", 7, 7],
    ["ArrowUp", 4, 1],
    ["ArrowUp", 2, 2],
    ["ArrowRight", 2, 3],
    ["ArrowLeft", 3, 2],
    ["End", 0, 8],
    ["Home", 8, 0],
    ["a", 3, null],
  ])("in a grid of three columns %s from card %i goes to %s", (key, from, to) => {
    expect(gridMove(key, from, 9, 3)).toBe(to);
  });

  it("a failed step puts the draft back as it was before the load, with or without an open design", async () => {
    const c = await mount();
    // From the gallery: the prompt symbol step fails after four steps wrote the draft.
    fake.fail("v2_save_draft_prompt_details", failWithText("Dieses Zeichen kann nicht als Eingabezeichen dienen."));
    fake.sent.length = 0;
    expect(await act(() => c.openPreset(PRESETS[0]))).toBe(false);
    await flush();
    let names = fake.names().filter((n) => n !== "v2_get_sync_state");
    expect(names.slice(0, 3)).toEqual(["v2_read_terminal_colors", "v2_get_terminal_capabilities", "v2_load_preset"]);
    const afterFailure = names.indexOf("v2_save_draft_prompt_details");
    // The draft is read again and every step's field is written back from the record read before.
    expect(names.slice(afterFailure + 1, afterFailure + 3)).toEqual(["v2_read_terminal_colors", "v2_get_terminal_capabilities"]);
    const colours = fake.argsOf("v2_save_draft_colors");
    expect(colours.at(-1)).toEqual({ terminalId: "kitty", bgHex: "#202020", fgHex: fullView().live_fg });
    expect(c.state.screen).toBe("gallery");
    expect(c.state.design).toBeNull();
    expect(c.state.error?.text).toBe("Dieses Zeichen kann nicht als Eingabezeichen dienen.");

    // With a design open: the record stays the one that was open, no undo step appears.
    fake.answer("v2_save_draft_prompt_details", null);
    await act(() => c.openPreset(PRESETS[0]));
    const before = c.state.design;
    // The failing save works again when the draft is written back.
    let failed = false;
    fake.answer("v2_save_draft_prompt", () => (failed ? null : ((failed = true), failWithText("disk full"))));
    fake.answer("v2_read_terminal_colors", { ...fullView(), draft_bg: "#222244", draft_dirty: true });
    fake.sent.length = 0;
    expect(await act(() => c.openPreset(PRESETS[3]))).toBe(false);
    await flush();
    names = fake.names().filter((n) => n !== "v2_get_sync_state");
    expect(names[0]).toBe("v2_load_preset");
    expect(fake.argsOf("v2_save_draft_colors").at(-1)).toMatchObject({ bgHex: before?.bg });
    expect(c.state.error?.text).toBe("disk full");
    expect(c.state.design).toBe(before);
    expect(c.history.canUndo).toBe(false);
  });

  it("a write-back that fails too leaves an open design showing what the draft holds", async () => {
    const c = await mount();
    await act(() => c.openPreset(PRESETS[0]));
    const before = c.state.design;
    fake.fail("v2_save_draft_prompt", failWithText("disk full"));
    fake.fail("v2_save_draft_transparency", failWithText("auch kaputt"));
    fake.answer("v2_read_terminal_colors", { ...fullView(), draft_bg: "#222244", draft_dirty: true });
    expect(await act(() => c.openPreset(PRESETS[3]))).toBe(false);
    await flush();
    expect(c.state.error?.text).toBe("disk full");
    expect(c.state.design?.bg).toBe("#222244");
    expect(c.state.design).toMatchObject({ id: before?.id, name: before?.name });
    expect(c.history.canUndo).toBe(true);
  });

  it("when the first step fails nothing is written back", async () => {
    const c = await mount();
    fake.fail("v2_load_preset", failWithText("nein"));
    fake.sent.length = 0;
    expect(await act(() => c.openPreset(PRESETS[1]))).toBe(false);
    expect(fake.names().filter((n) => n !== "v2_get_sync_state")).toEqual([
      "v2_read_terminal_colors",
      "v2_get_terminal_capabilities",
      "v2_load_preset",
    ]);
    expect(c.state.screen).toBe("gallery");
    expect(c.state.error?.text).toBe("nein");
    expect(c.history.canUndo).toBe(false);
  });
});

describe("presets section", () => {
  it("filtering Hell while a dark preset is focused makes the first light preset the hero", async () => {
    await mount();
    fireEvent.click(document.querySelector<HTMLElement>('[data-preset-id="mint-void"]')!);
    expect(gallery().getByTestId("gallery-hero").dataset.presetId).toBe("mint-void");
    fireEvent.click(gallery().getByRole("button", { name: "Hell" }));
    expect(gallery().getByTestId("gallery-hero").dataset.presetId).toBe("catppuccin-latte");
    const grid = Array.from(document.querySelectorAll<HTMLElement>("#gallery-grid [data-preset-id]")).map((e) => e.dataset.presetId);
    expect(grid).toEqual(["catppuccin-latte", "solarized-light", "warm-paper"]);
    fireEvent.click(gallery().getByRole("button", { name: "Dunkel" }));
    expect(document.querySelectorAll("#gallery-grid [data-preset-id]")).toHaveLength(6);
    // The focused preset is back once the filter lets it through.
    expect(gallery().getByTestId("gallery-hero").dataset.presetId).toBe("mint-void");
  });

  it("draws the look: box, tree prefixes, bar and the hero's tags in the page's language", async () => {
    await mount("en");
    fireEvent.click(document.querySelector<HTMLElement>('[data-preset-id="gruv-amber"]')!);
    const hero = gallery().getByTestId("gallery-hero");
    expect(hero.textContent).toContain("Preview: Gruv Amber");
    expect(hero.textContent).toContain("Emblem + gradient");
    const card = within(hero).getByTestId("preset-card-gruv-amber");
    expect(card.textContent).toContain("╔═ Hardware ═");
    expect(card.textContent).toContain("├ CPU >> Ryzen 5");
    expect(card.textContent).toContain("└ RAM >> │ ███░░ │ 38%");
    const solar = document.querySelector('#gallery-grid [data-testid="preset-card-solarized-light"]')!;
    // Corner-only box: no edges, the value without a bar.
    expect(solar.textContent).toContain("╭ Info ");
    expect(solar.textContent).toContain("  RAM: 44%");
  });

  it("draws a preset whose id has no look with the nordic-ember look", async () => {
    fake.answer("v2_get_catalog", { ...CATALOGUE, presets: [UNKNOWN] });
    await mount();
    const card = document.querySelector('#gallery-grid [data-testid="preset-card-no-such-look"]')!;
    expect(card.textContent).toContain("┏━ System ━");
    expect(card.textContent).toContain("┃ RAM: [ ■■■□□ ] 42%");
    expect(card.textContent).toContain("████████╗");
  });

  it.each(["nordic-ember", "gruv-amber", "catppuccin-mocha", "solarized-light"])("draws %s's box straight: rules as wide as the rows, every right edge in one column", async (id) => {
    fake.answer("v2_get_catalog", { ...CATALOGUE, presets: [{ ...UNKNOWN, id }] });
    await mount();
    const card = document.querySelector(`#gallery-grid [data-testid="preset-card-${id}"]`)!;
    const box = card.querySelector(".zw-card-boxed");
    if (!box) return; // a look without a box
    const lines = [...box.children].map((line) => displayWidth(line.textContent ?? ""));
    const [top, bottom] = [lines[0], lines.at(-1)];
    const rows = lines.slice(1, -1);
    expect([rows.length > 0, top]).toEqual([true, bottom]);
    // A box with a right edge puts each row's in the rules' last column; a box of corners only
    // has none, and its rows stay within the rules.
    if (rowEdges(boxStyle(lookFor(id).box)).right !== "") expect(new Set(rows)).toEqual(new Set([top]));
    else expect(Math.max(...rows)).toBeLessThanOrEqual(top);
  });
});

describe("typing line", () => {
  const line = () => document.querySelector<HTMLElement>('#gallery-grid [data-testid="preset-card-nordic-ember"] [data-testid="typing-line"]')!;

  it("adds one character every 190 ms while the gallery is shown, and pauses on the canvas", async () => {
    const c = await mount();
    expect(line().textContent).toBe("ca");
    await advance(TYPING_STEP_MS - 1);
    expect(line().textContent).toBe("ca");
    await advance(1);
    expect(line().textContent).toBe("car");
    await typeSteps(3);
    expect(line().textContent).toBe("cargo ");
    await act(() => c.loadSavedDesign({ id: "m1", terminal_id: "kitty" }));
    const paused = line().textContent;
    await typeSteps(5);
    expect(line().textContent).toBe(paused);
    act(() => c.showGallery());
    await typeSteps(40);
    expect(line().textContent).toBe("cargo build --release");
  });

  it("pauses while the document is hidden", async () => {
    await mount();
    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    await typeSteps(5);
    expect(line().textContent).toBe("ca");
    hidden.mockReturnValue(false);
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    await advance(TYPING_STEP_MS);
    expect(line().textContent).toBe("car");
  });

  it("with reduced motion shows the whole command at once and never changes", async () => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: query.includes("reduce"), addEventListener() {}, removeEventListener() {} }));
    await mount();
    expect(line().textContent).toBe("cargo build --release");
    expect(vi.getTimerCount()).toBeLessThanOrEqual(2);
    await typeSteps(10);
    expect(line().textContent).toBe("cargo build --release");
  });
});

describe("my designs", () => {
  it("with a thousand designs draws only the rows in view, and follows the scrolling", async () => {
    const many = Array.from({ length: 1000 }, (_, i) => ({ id: `my-${i}`, name: `Entwurf ${i}`, terminal_id: "kitty" }));
    fake.answer("v2_list_my_designs", many);
    // jsdom lays nothing out: the grid is 1000 px wide (four columns), each card 86 px tall, the
    // window 800 px high, and the grid starts `top` px below the window's top.
    let top = 400;
    const rect = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return { top: this.id === "my-designs-grid" ? top : 0, width: 1000 } as DOMRect;
    });
    const width = vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(1000);
    const height = vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(86);
    vi.stubGlobal("innerHeight", 800);
    try {
      await mount();
      const grid = document.getElementById("my-designs-grid")!;
      const drawn = () => [...grid.querySelectorAll("[data-design-id]")].map((e) => e.getAttribute("data-design-id"));
      // Rows of 96 px: rows 0-4 in view (400 px down), two more below.
      expect(drawn()).toHaveLength(7 * 4);
      expect(drawn()[0]).toBe("my-0");
      top = -96 * 100;
      await act(async () => void document.dispatchEvent(new Event("scroll")));
      const shown = drawn();
      expect(shown.length).toBeLessThanOrEqual(14 * 4);
      expect(shown).toContain("my-400");
      expect(shown).not.toContain("my-0");
      // The rows not drawn keep their space, so the scroll bar and the position stay.
      const spaces = [...grid.querySelectorAll<HTMLElement>(".zw-window-space")].map((e) => parseFloat(e.style.height) + 10);
      expect(spaces[0]! / 96 + shown.length / 4 + spaces[1]! / 96).toBe(250);
      within(grid).getByRole("button", { name: "Entwurf 400 öffnen" });
    } finally {
      rect.mockRestore();
      width.mockRestore();
      height.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  it.each([
    // where the grid starts, how tall a card is -> cards drawn, rows of the grid's height
    ["in view, cards taller than the estimate: the rows are measured on the cards drawn", 400, 120, 6 * 4, 130],
    ["below the window: no card, the rows keep the estimated height", 1200, 86, 0, 96],
  ])("with many designs, grid %s", async (_what, top, card, cards, row) => {
    fake.answer("v2_list_my_designs", Array.from({ length: 1000 }, (_, i) => ({ id: `my-${i}`, name: `Entwurf ${i}` })));
    const rect = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return { top: this.id === "my-designs-grid" ? top : 0, width: 1000 } as DOMRect;
    });
    const width = vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(1000);
    const height = vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(card);
    vi.stubGlobal("innerHeight", 800);
    try {
      await mount();
      const grid = document.getElementById("my-designs-grid")!;
      const drawn = grid.querySelectorAll("[data-design-id]");
      expect(drawn).toHaveLength(cards);
      if (cards > 0) expect(drawn[0]!.getAttribute("data-design-id")).toBe("my-0");
      const space = [...grid.querySelectorAll<HTMLElement>(".zw-window-space")].reduce(
        (sum, e) => sum + parseFloat(e.style.height) + 10,
        0,
      );
      expect(space + (cards / 4) * row).toBe(250 * row);
    } finally {
      rect.mockRestore();
      width.mockRestore();
      height.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  it("a saved design without segments shows dir and git; rename and delete as asked", async () => {
    fake.answer("v2_rename_my_design", null).answer("v2_delete_my_design", null);
    await mount();
    const mine = within(document.getElementById("my-designs-grid")!);
    const card = mine.getByRole("button", { name: "Nacht öffnen" });
    expect(card.textContent).toContain("dir git");
    expect(card.textContent).toContain("❯ JetBrains Mono");

    fireEvent.click(mine.getByRole("button", { name: "Nacht löschen" }));
    expect(mine.getByText("Wirklich löschen?")).toBeTruthy();
    fireEvent.click(mine.getByRole("button", { name: "Nacht umbenennen" }));
    expect(mine.queryByText("Wirklich löschen?")).toBeNull();
    const field = mine.getByLabelText("Neuer Entwurfsname") as HTMLInputElement;
    expect(field.value).toBe("Nacht");
    fireEvent.keyDown(field, { key: "Escape" });
    expect(mine.queryByLabelText("Neuer Entwurfsname")).toBeNull();

    fireEvent.click(mine.getByRole("button", { name: "Nacht umbenennen" }));
    fireEvent.change(mine.getByLabelText("Neuer Entwurfsname"), { target: { value: "   " } });
    fireEvent.click(mine.getByRole("button", { name: "OK" }));
    await flush();
    expect(fake.argsOf("v2_rename_my_design")).toEqual([]);
    fireEvent.change(mine.getByLabelText("Neuer Entwurfsname"), { target: { value: "  Tag " } });
    fireEvent.click(mine.getByRole("button", { name: "OK" }));
    await flush();
    expect(fake.argsOf("v2_rename_my_design")).toEqual([{ id: "m1", newName: "Tag" }]);
    expect(mine.queryByLabelText("Neuer Entwurfsname")).toBeNull();

    fireEvent.click(mine.getByRole("button", { name: "Nacht löschen" }));
    fireEvent.click(mine.getByRole("button", { name: "Löschen" }));
    await flush();
    expect(fake.argsOf("v2_delete_my_design")).toEqual([{ id: "m1" }]);
  });
});

describe("design files", () => {
  const pick = (file: File) => {
    const input = document.querySelector<HTMLInputElement>('[data-testid="import-file-input"]')!;
    fireEvent.change(input, { target: { files: [file] } });
  };

  it("a file of exactly 1,048,576 bytes is imported; one byte more is refused unread", async () => {
    const c = await mount();
    const exact = new File(["x".repeat(MAX_DESIGN_FILE_BYTES)], "a.mirv");
    pick(exact);
    await flush();
    expect(fake.argsOf("v2_import_mirv")).toHaveLength(1);
    expect((fake.argsOf("v2_import_mirv")[0].content as string).length).toBe(MAX_DESIGN_FILE_BYTES);
    expect(c.state.toast?.text).toBe("„Importiert“ importiert");

    const big = new File(["x".repeat(MAX_DESIGN_FILE_BYTES + 1)], "b.mirv");
    const read = vi.spyOn(big, "text");
    pick(big);
    await flush();
    expect(read).not.toHaveBeenCalled();
    expect(fake.argsOf("v2_import_mirv")).toHaveLength(1);
    expect(c.state.error?.text).toBe("Die Design-Datei ist zu groß (höchstens 1 MB).");
  });

  it("a dropped file is imported; the handbook opens at its anchor", async () => {
    fake.answer("v2_open_manual", null);
    await mount();
    const zone = document.getElementById("import-drop")!;
    fireEvent.dragOver(zone);
    expect(zone.className).toContain("zw-import-drop-over");
    fireEvent.drop(zone, { dataTransfer: { files: [new File(["{}"], "d.json")] } });
    await flush();
    expect(fake.argsOf("v2_import_mirv")).toEqual([{ content: "{}" }]);
    fireEvent.click(gallery().getByRole("button", { name: "Handbuch (.mirv-Aufbau)" }));
    await flush();
    expect(fake.argsOf("v2_open_manual")).toEqual([{ lang: "de", anchor: "mirv-format" }]);
  });
});

describe("taking over the current look", () => {
  it("imports the system config, reloads the list and enters the saved design", async () => {
    fake.answer("import_system_config_cmd", { id: "sys1", name: "System" });
    const c = await mount();
    fake.sent.length = 0;
    fireEvent.click(gallery().getByRole("button", { name: "Aktuelles Aussehen übernehmen" }));
    await flush();
    expect(fake.names().slice(0, 3)).toEqual(["import_system_config_cmd", "v2_list_my_designs", "v2_load_my_design"]);
    expect(fake.argsOf("import_system_config_cmd")).toEqual([{ nameOverride: null, terminalId: "kitty" }]);
    expect(fake.argsOf("v2_load_my_design")).toEqual([{ id: "sys1", terminalId: "kitty" }]);
    expect(c.state.screen).toBe("canvas");
    expect(c.state.design).toMatchObject({ id: "sys1", name: "Nacht", demoCmd: "fastfetch" });
    expect(c.state.toast?.text).toBe("Aktuelles System-Aussehen übernommen");
  });

  it("without an id reads the draft and keeps the working design's name", async () => {
    fake.answer("import_system_config_cmd", { imported: true });
    const c = await mount();
    await act(() => c.openPreset(PRESETS[2]));
    fake.sent.length = 0;
    await act(() => c.takeOverCurrentLook());
    expect(fake.names()).toContain("v2_read_terminal_colors");
    expect(fake.names()).not.toContain("v2_load_my_design");
    expect(c.state.design).toMatchObject({ id: "p-Gruv Amber", name: "Gruv Amber", demoCmd: PRESETS[2].demo_cmd });
  });
});

describe("header and safety bar", () => {
  it("the back button follows draftDirty; restore and backups open their dialogs", async () => {
    const c = await mount();
    expect(gallery().queryByText(/Zurück/)).toBeNull();
    expect(gallery().getByText("2 Dateien")).toBeTruthy();
    await act(() => c.openPreset(PRESETS[0]));
    act(() => c.showGallery());
    act(() => c.store.set({ draftDirty: false }));
    expect(gallery().getByRole("button", { name: "← Zurück zur Bühne (Kitty)" })).toBeTruthy();
    act(() => c.store.set({ draftDirty: true }));
    fireEvent.click(gallery().getByRole("button", { name: "← Zurück zum Entwurf (Kitty ●)" }));
    expect(c.state.screen).toBe("canvas");
    act(() => c.showGallery());
    fireEvent.click(gallery().getByRole("button", { name: "Ursprungszustand wiederherstellen" }));
    expect(c.state.confirm).toBe("restore");
    fireEvent.click(gallery().getByRole("button", { name: "Sicherungen" }));
    expect(c.state.modal).toBe("backup");
  });
});
