import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppWindow } from "../bridge/window";
import type { CataloguePreset } from "../gallery/types";
import { LanguageProvider } from "../i18n";
import { WorkbenchController } from "../shell/controller";
import { WorkbenchRoot } from "../shell/WorkbenchRoot";
import { settle } from "../test/dom";
import { FakeFailure, FakeTransport } from "../test/fakeTransport";
import { KITTY_CAPS, fullView } from "../test/records";
import { Menu, type MenuEntry } from "./Menu";
import { WindowControls } from "./WindowControls";

type Args = Record<string, unknown>;

const preset = (id: string, name: string, bg: string, accent: string): CataloguePreset => ({
  id,
  name,
  terminal: "kitty",
  bg,
  fg: "#eeeeee",
  accent,
  font: "'JetBrains Mono', monospace",
  font_size: 12,
  cursor_style: "block",
  segments: ["dir"],
  seg_colors: {},
  logo_color: accent,
  sysinfo_color: accent,
  show_logo: true,
  show_sysinfo: true,
  sysinfo_style: "standard",
  demo_cmd: "fastfetch",
});

const PRESETS = [preset("paper", "Paper", "#fdf6e3", "#b58900"), preset("night", "Night", "#101418", "#89b4fa")];

const CATALOGUE = {
  terminals: [
    { id: "kitty", name: "Kitty", installed: true },
    { id: "alacritty", name: "Alacritty", installed: false },
  ],
  presets: PRESETS,
  starship_modules: [],
  fastfetch_modules: [],
};

const DESIGNS = [
  { id: "m1", name: "Nacht", terminal_id: "kitty", bg_hex: "#000000", accent_hex: "#ff0000" },
  { id: "m2", name: "Tag", terminal_id: "kitty", bg_hex: "#ffffff", accent_hex: "#0000ff" },
];

let fake: FakeTransport;

function transport(): FakeTransport {
  return new FakeTransport()
    .answer("scan_interrupted_transactions_cmd", { candidates: [], unreadable: [], damaged_journals: [] })
    .answer("get_update_settings_cmd", { auto_check_enabled: false })
    .answer("v2_get_catalog", CATALOGUE)
    .answer("v2_get_system_status", { terminal_found: false, app_version: "1.5.1" })
    .answer("v2_list_my_designs", DESIGNS)
    .answer("v2_get_theme_pair", { light_design_id: "m2", dark_design_id: "m1", follow_system: false })
    .answer("v2_read_terminal_colors", fullView())
    .answer("v2_get_terminal_capabilities", KITTY_CAPS)
    .answer("v2_switch_terminal_draft", (a: Args) => ({ ...fullView(), terminal_id: a.terminalId }))
    .answer("v2_load_my_design", (a: Args) => ({ id: a.id, name: "Geladen", colors: fullView(), capabilities: KITTY_CAPS }))
    .answer("v2_switch_theme_pair", (a: Args) => ({
      id: a.mode === "dark" ? "m1" : "m2",
      name: "Paar",
      colors: fullView(),
      capabilities: KITTY_CAPS,
    }))
    .answer("plugin:window|is_maximized", false);
}

beforeEach(() => {
  fake = transport().install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.restoreAllMocks();
  localStorage.clear();
});

async function mountRoot(language: "de" | "en" = "de") {
  const controller = new WorkbenchController(null);
  render(<WorkbenchRoot controller={controller} initialLanguage={language} />);
  await settle();
  return controller;
}

async function onCanvas(c: WorkbenchController, id = "m1") {
  await act(() => c.loadSavedDesign({ id, terminal_id: "kitty" }));
  await settle();
}

const header = () => document.querySelector<HTMLElement>(".zw-canvas-header")!;
const byId = (id: string) => document.getElementById(id);

describe("Menu", () => {
  function Harness({ log, entries }: { log: string[]; entries?: MenuEntry[] }) {
    const [open, setOpen] = useState(false);
    const item = (key: string, extra: Partial<MenuEntry> = {}): MenuEntry =>
      ({ kind: "item", key, label: key, testId: key, onSelect: () => log.push(`select ${key}`), ...extra }) as MenuEntry;
    return (
      <>
        <button type="button">outside</button>
        <Menu
          id="m-list"
          buttonId="m-btn"
          buttonContent="Menü"
          open={open}
          onOpenChange={(next) => {
            log.push(next ? "open" : "close");
            setOpen(next);
          }}
          entries={
            entries ?? [
              { kind: "label", key: "l", label: "Gruppe" },
              item("one"),
              item("off", { disabled: true }),
              { kind: "separator", key: "s" },
              item("radio", { role: "menuitemradio", checked: true }),
              item("box", { role: "menuitemcheckbox", checked: false }),
            ]
          }
        />
      </>
    );
  }

  const focused = () => (document.activeElement as HTMLElement | null)?.dataset.testid ?? document.activeElement?.id;
  const key = (k: string) => fireEvent.keyDown(document.activeElement!, { key: k });

  it("focuses the first item, wraps with the arrows, jumps with Home and End, and skips disabled items", () => {
    const log: string[] = [];
    render(<Harness log={log} />);
    fireEvent.click(byId("m-btn")!);
    expect(byId("m-btn")!.getAttribute("aria-expanded")).toBe("true");
    expect(focused()).toBe("one");
    const path: Array<string | undefined> = [];
    for (const k of ["ArrowUp", "ArrowUp", "ArrowDown", "ArrowDown", "Home", "End", "ArrowDown"]) {
      key(k);
      path.push(focused());
    }
    expect(path).toEqual(["box", "radio", "box", "one", "one", "box", "one"]);
    const roles = Array.from(byId("m-list")!.querySelectorAll("button")).map((b) => [b.getAttribute("role"), b.getAttribute("aria-checked")]);
    expect(roles).toEqual([
      ["menuitem", null],
      ["menuitem", null],
      ["menuitemradio", "true"],
      ["menuitemcheckbox", "false"],
    ]);
  });

  it("takes Escape before the page's other listeners and gives the focus back to its button", () => {
    const log: string[] = [];
    const pageKeys = vi.fn((event: KeyboardEvent) => event.key);
    window.addEventListener("keydown", pageKeys);
    render(<Harness log={log} />);
    fireEvent.click(byId("m-btn")!);
    key("ArrowDown");
    key("Escape");
    window.removeEventListener("keydown", pageKeys);
    expect(byId("m-list")).toBeNull();
    expect(focused()).toBe("m-btn");
    // Marked for its focus ring until the focus moves on.
    expect(byId("m-btn")!.hasAttribute("data-key-focus")).toBe(true);
    byId("m-btn")!.blur();
    expect(byId("m-btn")!.hasAttribute("data-key-focus")).toBe(false);
    expect(pageKeys.mock.results.map((r) => r.value)).toEqual(["ArrowDown"]);
    // Closed, Escape is the page's again.
    window.addEventListener("keydown", pageKeys);
    key("Escape");
    window.removeEventListener("keydown", pageKeys);
    expect(pageKeys.mock.results.map((r) => r.value)).toEqual(["ArrowDown", "Escape"]);
  });

  it("closes on a press outside, not on one inside or on its button's own toggle", () => {
    const log: string[] = [];
    render(<Harness log={log} />);
    fireEvent.click(byId("m-btn")!);
    fireEvent.mouseDown(screen.getByText("Gruppe"));
    expect(byId("m-list")).not.toBeNull();
    // A press and click on the button closes it once (the click's toggle), not close-and-reopen.
    fireEvent.mouseDown(byId("m-btn")!);
    fireEvent.click(byId("m-btn")!);
    expect([byId("m-list"), log]).toEqual([null, ["open", "close"]]);
    fireEvent.click(byId("m-btn")!);
    fireEvent.mouseDown(screen.getByText("outside"));
    expect([byId("m-list"), log]).toEqual([null, ["open", "close", "open", "close"]]);
  });

  it("closes before the chosen item's action runs", () => {
    const log: string[] = [];
    render(<Harness log={log} />);
    fireEvent.click(byId("m-btn")!);
    fireEvent.click(screen.getByTestId("radio"));
    expect(log).toEqual(["open", "close", "select radio"]);
    expect(byId("m-list")).toBeNull();
  });

  it.each([
    // An upward list reaching 200 px above the window, a downward one 100 px below it, one that fits.
    ["above the window", { top: -200, bottom: 400 }, "392px"],
    ["below the window", { top: 500, bottom: window.innerHeight + 100 }, `${window.innerHeight - 508}px`],
    ["inside the window", { top: 100, bottom: 300 }, ""],
  ])("cuts a list opened %s to the room left there", (_, box, maxHeight) => {
    const rect = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return this.id === "m-list" ? ({ ...box, height: box.bottom - box.top } as DOMRect) : ({ top: 0, bottom: 0, height: 0 } as DOMRect);
    });
    render(<Harness log={[]} />);
    fireEvent.click(byId("m-btn")!);
    rect.mockRestore();
    expect(byId("m-list")!.style.maxHeight).toBe(maxHeight);
  });
});

describe("CanvasHeader", () => {
  it("is a 44 px window-drag bar with the brand, version and autosave note", async () => {
    const c = await mountRoot();
    await onCanvas(c);
    expect(header().hasAttribute("data-zw-drag-region")).toBe(true);
    expect(byId("btn-back-gallery")!.title).toBe("Alle Vorlagen");
    expect(byId("btn-back-gallery")!.textContent).toBe(">_Zarnwick");
    const version = byId("btn-app-version")!;
    expect([version.textContent, version.getAttribute("aria-label"), version.title]).toEqual([
      "v1.5.1",
      "Version 1.5.1 — Nach Updates suchen",
      "Version 1.5.1 — Nach Updates suchen",
    ]);
    expect(byId("terminal-badge")!.textContent).toBe("Entwurf gespeichert");
    act(() => c.store.set({ saving: true }));
    expect(byId("terminal-badge")!.textContent).toBe("Speichert …");
    expect(screen.getByTestId("header-design-name").textContent).toBe("Geladen");

    fireEvent.click(version);
    expect([c.state.modal, c.state.statusCheckOnOpen]).toEqual(["status", true]);
    act(() => c.closeModal());
    act(() => c.store.set({ availableUpdate: "2.0.0" }));
    const pill = byId("btn-update-pill")!;
    expect(pill.textContent).toBe("Update 2.0.0");
    fireEvent.click(pill);
    expect([c.state.modal, c.state.statusCheckOnOpen]).toEqual(["status", false]);
    act(() => c.closeModal());

    fireEvent.click(byId("btn-open-palette")!);
    expect(c.state.modal).toBe("palette");
    expect(byId("btn-open-palette")!.textContent).toBe("SuchenStrg+K");
    act(() => c.closeModal());

    const hub = byId("btn-system-hub")!;
    expect([hub.textContent, hub.getAttribute("aria-pressed")]).toEqual(["System & Schutz", "false"]);
    fireEvent.click(hub);
    expect([c.state.systemHubOpen, hub.textContent, hub.getAttribute("aria-pressed")]).toEqual([true, "Zurück zur Bühne", "true"]);
    expect(screen.queryByTestId("header-design-name")).toBeNull();

    fireEvent.click(byId("btn-back-gallery")!);
    expect([c.state.screen, c.state.systemHubOpen]).toEqual(["gallery", false]);
  });

  it("leaves the version out while it is unknown and names the texts in English", async () => {
    fake.answer("v2_get_system_status", { terminal_found: false });
    const c = await mountRoot("en");
    await onCanvas(c);
    expect(byId("btn-app-version")).toBeNull();
    expect([byId("terminal-badge")!.textContent, byId("btn-system-hub")!.textContent, byId("btn-open-palette")!.textContent]).toEqual([
      "Draft saved",
      "System & protection",
      "SearchCtrl+K",
    ]);
    expect(byId("btn-back-gallery")!.title).toBe("All presets");
  });

  it("names and checks the chosen terminal whatever its letter case, and switches to the one chosen", async () => {
    const c = await mountRoot();
    await onCanvas(c);
    act(() => c.store.set({ terminalId: "KITTY" }));
    expect(byId("terminal-switcher")!.contains(byId("terminal-switcher-btn"))).toBe(true);
    expect(byId("terminal-switcher-btn")!.textContent).toBe("Kitty▾");
    fireEvent.click(byId("terminal-switcher-btn")!);
    const items = within(byId("terminal-menu")!).getAllByRole("menuitemradio");
    expect(items.map((i) => [i.textContent, i.getAttribute("aria-checked")])).toEqual([
      ["Kittyinstalliert", "true"],
      ["Alacrittyfehlt", "false"],
    ]);
    expect(document.activeElement).toBe(items[0]);
    fake.sent.length = 0;
    fireEvent.click(items[1]);
    expect(byId("terminal-menu")).toBeNull();
    await settle();
    expect(fake.argsOf("v2_switch_terminal_draft")).toEqual([{ terminalId: "alacritty" }]);
    expect(byId("terminal-switcher-btn")!.textContent).toBe("Alacritty▾");
  });

  it("names the first terminal for an id the catalogue lacks, and checks none", async () => {
    const c = await mountRoot();
    act(() => c.store.set({ terminalId: "foot" }));
    expect(byId("terminal-switcher-btn")!.textContent).toBe("Kitty▾");
    fireEvent.click(byId("terminal-switcher-btn")!);
    const items = Array.from(byId("terminal-menu")!.querySelectorAll("[role=menuitemradio]"));
    expect(items.map((i) => i.getAttribute("aria-checked"))).toEqual(["false", "false"]);
  });

  it("shows the id itself without catalogue terminals", async () => {
    fake.answer("v2_get_catalog", { ...CATALOGUE, terminals: [] });
    const c = await mountRoot();
    act(() => c.store.set({ terminalId: "Foot" }));
    expect(byId("terminal-switcher-btn")!.textContent).toBe("Foot▾");
  });

  it("keeps only one header menu open", async () => {
    const c = await mountRoot();
    await onCanvas(c);
    fireEvent.click(byId("terminal-switcher-btn")!);
    const templates = byId("btn-quick-presets")!;
    fireEvent.mouseDown(templates);
    fireEvent.click(templates);
    expect([byId("terminal-menu"), byId("quick-presets-menu")?.getAttribute("aria-label")]).toEqual([null, "Vorlagen"]);
    fireEvent.click(byId("terminal-switcher-btn")!);
    expect([byId("quick-presets-menu"), byId("terminal-menu") !== null]).toEqual([null, true]);
  });

  describe("light/dark switch", () => {
    const pairSwitch = () => screen.queryByTestId("pair-switch");
    const button = (side: "light" | "dark") => screen.getByTestId(`pair-${side}`) as HTMLButtonElement;
    const look = (side: "light" | "dark") => {
      const b = button(side);
      return [b.textContent, b.disabled, b.getAttribute("aria-pressed"), b.title];
    };

    it.each([
      [
        "only a dark design: Hell disabled",
        { light_design_id: null, dark_design_id: "m1", follow_system: false },
        "m2",
        [["Hell", true, "false", ""], ["Dunkel", false, "false", ""]],
      ],
      [
        "a deleted light design counts as none",
        { light_design_id: "gone", dark_design_id: "m1", follow_system: false },
        "m1",
        [["Hell", true, "false", ""], ["Dunkel", false, "true", ""]],
      ],
      [
        "the working design's side is pressed",
        { light_design_id: "m2", dark_design_id: "m1", follow_system: false },
        "m2",
        [["Hell", false, "true", ""], ["Dunkel", false, "false", ""]],
      ],
      [
        "the side the system shows is titled while the pair follows it",
        { light_design_id: "m2", dark_design_id: "m1", follow_system: true, detected_system_scheme: "dark" },
        "m2",
        [["Hell", false, "true", ""], ["Dunkel", false, "false", "passt zum System"]],
      ],
      [
        "no title while the pair does not follow the system",
        { light_design_id: "m2", dark_design_id: "m1", follow_system: false, detected_system_scheme: "light" },
        "m1",
        [["Hell", false, "false", ""], ["Dunkel", false, "true", ""]],
      ],
    ])("%s", async (_label, pair, designId, expected) => {
      fake.answer("v2_get_theme_pair", pair);
      const c = await mountRoot();
      await onCanvas(c, designId);
      expect(pairSwitch()!.getAttribute("aria-label")).toBe("Hell/Dunkel");
      expect([look("light"), look("dark")]).toEqual(expected);
    });

    it.each([
      ["its light design deleted and no dark one", { light_design_id: "gone", dark_design_id: null, follow_system: true }],
      ["neither side set", { light_design_id: null, dark_design_id: null, follow_system: false }],
      ["no pair known", null],
    ])("is hidden with %s", async (_label, pair) => {
      if (pair === null) fake.fail("v2_get_theme_pair", new FakeFailure("io"));
      else fake.answer("v2_get_theme_pair", pair);
      const c = await mountRoot();
      await onCanvas(c);
      expect(pairSwitch()).toBeNull();
    });

    it("loads the side clicked and presses it", async () => {
      const c = await mountRoot("en");
      await onCanvas(c, "m2");
      expect([look("light")[0], look("dark")[0], pairSwitch()!.getAttribute("aria-label")]).toEqual(["Light", "Dark", "Light/dark"]);
      fake.sent.length = 0;
      fireEvent.click(button("dark"));
      await settle();
      expect(fake.argsOf("v2_switch_theme_pair")).toEqual([{ mode: "dark", terminalId: "kitty" }]);
      expect([c.state.design?.id, look("dark")[2], look("light")[2]]).toEqual(["m1", "true", "false"]);
    });
  });

  describe("template menu", () => {
    const open = () => fireEvent.click(byId("btn-quick-presets")!);
    const rows = () =>
      Array.from(byId("quick-presets-menu")!.children).map((el) =>
        el.getAttribute("role") === "separator" ? "---" : el.textContent,
      );

    it("lists the saved designs, the presets with their tone, and the gallery", async () => {
      const c = await mountRoot();
      await onCanvas(c);
      open();
      expect(rows()).toEqual([
        "Meine Vorlagen",
        "ANacht",
        "ATag",
        "---",
        "Eingebaute Vorlagen",
        "APaperhell",
        "ANightdunkel",
        "---",
        "Alle in Galerie öffnen",
      ]);
      const swatch = screen.getByTestId("quick-design-m1").querySelector<HTMLElement>(".zw-template-swatch")!;
      expect([swatch.style.background, swatch.style.color]).toEqual(["rgb(0, 0, 0)", "rgb(255, 0, 0)"]);
      const presetSwatch = screen.getByTestId("quick-preset-paper").querySelector<HTMLElement>(".zw-template-swatch")!;
      expect([presetSwatch.style.background, presetSwatch.style.color]).toEqual(["rgb(253, 246, 227)", "rgb(181, 137, 0)"]);
      expect(document.activeElement).toBe(screen.getByTestId("quick-design-m1"));
    });

    it("has no groups without saved designs, in English too", async () => {
      fake.answer("v2_list_my_designs", []);
      const c = await mountRoot("en");
      await onCanvas(c);
      open();
      expect(byId("quick-presets-menu")!.getAttribute("aria-label")).toBe("Templates");
      expect(rows()).toEqual(["APaperlight", "ANightdark", "---", "Open all in gallery"]);
    });

    it("opens a preset, a saved design or the gallery, closing first", async () => {
      const c = await mountRoot();
      await onCanvas(c);
      const opened: Array<[string, boolean]> = [];
      c.openPreset = async (p) => {
        opened.push([p.id, byId("quick-presets-menu") === null]);
        return true;
      };
      open();
      fireEvent.click(screen.getByTestId("quick-preset-night"));
      expect(opened).toEqual([["night", true]]);

      fake.sent.length = 0;
      open();
      fireEvent.click(screen.getByTestId("quick-design-m2"));
      await settle();
      expect(fake.argsOf("v2_load_my_design")).toEqual([{ id: "m2", terminalId: "kitty" }]);

      open();
      fireEvent.click(screen.getByTestId("quick-presets-all"));
      expect([c.state.screen, byId("quick-presets-menu")]).toEqual(["gallery", null]);
    });
  });
});

describe("LanguageToggle", () => {
  it("shows the language, offers the other one and switches to it", async () => {
    const c = await mountRoot();
    const toggle = screen.getAllByTestId("language-toggle")[0];
    expect([toggle.textContent, toggle.getAttribute("aria-label")]).toEqual(["DE", "Sprache auf EN umstellen"]);
    fake.sent.length = 0;
    fireEvent.click(toggle);
    await settle();
    expect([toggle.textContent, toggle.getAttribute("aria-label")]).toEqual(["EN", "Switch language to DE"]);
    expect([localStorage.getItem("zarnwick.language"), document.documentElement.lang]).toEqual(["en", "en"]);
    expect(fake.argsOf("set_backend_language")).toEqual([{ language: "en" }]);
    expect(fake.names()).toContain("v2_get_catalog");
    expect(c.language).toBe("en");
  });
});

describe("WindowControls", () => {
  const mountControls = async () => {
    const view = render(
      <LanguageProvider initialLanguage="de">
        <WindowControls />
      </LanguageProvider>,
    );
    await settle();
    return view;
  };
  const maximise = () => screen.getByTestId("window-maximize");
  const labels = () =>
    ["window-minimize", "window-maximize", "window-close"].map((id) => {
      const b = screen.getByTestId(id);
      return [b.getAttribute("aria-label"), b.title];
    });

  it("labels the maximise button by the state asked at mount, after a toggle and after each resize", async () => {
    let maximised = true;
    fake.answer("plugin:window|is_maximized", () => maximised);
    fake.answer("plugin:window|toggle_maximize", () => void (maximised = !maximised));
    await mountControls();
    expect(screen.getByRole("group").getAttribute("aria-label")).toBe("Fenstersteuerung");
    expect(labels()).toEqual([
      ["Fenster minimieren", "Minimieren"],
      ["Fenster wiederherstellen", "Wiederherstellen"],
      ["Fenster schließen", "Schließen"],
    ]);
    expect(maximise().querySelector("svg")!.children).toHaveLength(2);
    fireEvent.click(maximise());
    await settle();
    expect(fake.names().slice(-2)).toEqual(["plugin:window|toggle_maximize", "plugin:window|is_maximized"]);
    expect([maximise().getAttribute("aria-label"), maximise().title]).toEqual(["Fenster maximieren", "Maximieren"]);
    expect(maximise().querySelector("svg")!.children).toHaveLength(1);
    // The window manager changes the state itself (a double click, a key): the resize tells.
    maximised = true;
    act(() => void window.dispatchEvent(new Event("resize")));
    await settle();
    expect(maximise().getAttribute("aria-label")).toBe("Fenster wiederherstellen");
    fireEvent.click(screen.getByTestId("window-minimize"));
    fireEvent.click(screen.getByTestId("window-close"));
    await settle();
    expect(fake.names().slice(-2)).toEqual(["plugin:window|minimize", "plugin:window|close"]);
    for (const svg of document.querySelectorAll("svg")) {
      expect([svg.getAttribute("width"), svg.getAttribute("height"), svg.getAttribute("stroke-width")]).toEqual(["12", "12", "1"]);
    }
  });

  it("works without the window service: every call is ignored and the label stays", async () => {
    fake.uninstall();
    await mountControls();
    for (const id of ["window-minimize", "window-maximize", "window-close"]) fireEvent.click(screen.getByTestId(id));
    act(() => void window.dispatchEvent(new Event("resize")));
    await settle();
    expect(maximise().getAttribute("aria-label")).toBe("Fenster maximieren");
  });

  it("ignores a failing call and a subscription that cannot be made", async () => {
    fake.fail("plugin:window|is_maximized", new FakeFailure("no window"));
    vi.spyOn(AppWindow, "onResized").mockImplementation(() => {
      throw new Error("no window service");
    });
    await mountControls();
    fireEvent.click(maximise());
    await settle();
    expect(maximise().getAttribute("aria-label")).toBe("Fenster maximieren");
  });

  it("ends the resize subscription on removal, also when it is confirmed only afterwards", async () => {
    let confirm: (stop: () => void) => void = () => {};
    const stopLate = vi.fn();
    vi.spyOn(AppWindow, "onResized").mockImplementation(
      () => new Promise<() => void>((r) => (confirm = r)) as unknown as () => void,
    );
    const late = await mountControls();
    late.unmount();
    expect(stopLate).not.toHaveBeenCalled();
    await act(async () => confirm(stopLate));
    expect(stopLate).toHaveBeenCalledTimes(1);

    vi.restoreAllMocks();
    const asks = () => fake.names().filter((n) => n === "plugin:window|is_maximized").length;
    const view = await mountControls();
    const before = asks();
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(asks()).toBe(before + 1);
    view.unmount();
    act(() => void window.dispatchEvent(new Event("resize")));
    await settle();
    expect(asks()).toBe(before + 1);
  });
});

describe("the design name in the header", () => {
  // The catalogue's stored name carries the German suffix; the page's text for the preset does not.
  const LATTE = preset("catppuccin-latte", "Catppuccin Latte (Hell)", "#eff1f5", "#8839ef");

  it.each([
    ["de", "Catppuccin Latte (Hell)", "Catppuccin Latte"],
    ["en", "Catppuccin Latte (Hell)", "Catppuccin Latte"],
    ["en", "Mein Entwurf (Hell)", "Mein Entwurf (Hell)"],
  ] as const)("in %s, a design named %j shows %j", async (language, stored, shown) => {
    const c = await mountRoot(language);
    await onCanvas(c);
    act(() =>
      c.store.set({ catalogue: { ...CATALOGUE, presets: [...PRESETS, LATTE] }, design: { ...c.state.design!, name: stored } }),
    );
    expect(screen.getByTestId("header-design-name").textContent).toBe(shown);
    expect(c.state.design!.name).toBe(stored);
  });
});
