import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CataloguePreset } from "../gallery/types";
import { EntryDropProvider } from "../dialogs/entryDrop";
import { LanguageProvider, type Language } from "../i18n";
import { record } from "../test/records";
import { textLookup } from "../test/texts";
import { Explorer, type ExplorerProps } from "./Explorer";
import { StepBar } from "./StepBar";
import { workbenchSteps } from "./steps";
import type { ZoneInspectorProps } from "./zoneInspectorProps";
import { ZonePanel, type ZonePanelProps } from "./ZonePanel";

afterEach(cleanup);

const lookup = textLookup;

describe("workbenchSteps", () => {
  it("gives no entries without a working design", () => {
    expect(workbenchSteps(null, null, lookup("de"))).toEqual([]);
  });

  it("builds the five entries in order with their meta texts and change marks", () => {
    const base = record();
    const changed = record({ draft_font_size: 14 });
    expect(workbenchSteps(changed, base, lookup("de"))).toEqual([
      { id: "background", label: "Fenster", dirty: false, meta: "#202020 · #eeeeee · 90%" },
      { id: "font-cursor", label: "Schrift & Cursor", dirty: true, meta: "Fira Code · 14px · Strich" },
      { id: "logo", label: "Logo", dirty: false, meta: "Minimal" },
      { id: "sysinfo", label: "Systeminfo", dirty: false, meta: "2 aktive Zeilen · 64 Module" },
      { id: "prompt", label: "Prompt", dirty: false, meta: "3 Bausteine · Powerline" },
    ]);
  });

  it.each([
    ["de", { draft_sysinfo_modules: ["os"], draft_segments: ["dir"] }, "1 aktive Zeile · 64 Module", "1 Baustein · Powerline"],
    ["de", { draft_sysinfo_modules: null, live_sysinfo_modules: null, draft_separator: "" }, "0 aktive Zeilen · 64 Module", "3 Bausteine · Ohne"],
    ["en", { draft_sysinfo_modules: ["os"], draft_segments: ["dir"] }, "1 active line · 64 modules", "1 block · Powerline"],
    ["en", { draft_separator: "" }, "2 active lines · 64 modules", "3 blocks · None"],
  ] as const)("%s plurals and the missing separator: %j", (language, view, sysinfo, prompt) => {
    const steps = workbenchSteps(record(view), null, lookup(language));
    expect([steps[3]!.meta, steps[4]!.meta]).toEqual([sysinfo, prompt]);
  });

  it.each([
    ["de", { draft_logo_style: "generated", draft_separator: "powerline_arrow" }, "Aus Buchstaben", "3 Bausteine · Powerline"],
    ["en", { draft_logo_style: "custom", draft_separator: "slant" }, "Custom ASCII", "3 blocks · Slant"],
  ] as const)("no raw ids in the overview (%s)", (language, view, logo, prompt) => {
    const steps = workbenchSteps(record(view), null, lookup(language));
    expect([steps[2]!.meta, steps[4]!.meta]).toEqual([logo, prompt]);
  });

  it("a hidden logo says so; opacity is rounded to whole percent", () => {
    const steps = workbenchSteps(record({ draft_show_logo: false, draft_opacity: 0.876 }), null, lookup("en"));
    expect([steps[0]!.meta, steps[2]!.meta]).toEqual(["#202020 · #eeeeee · 88%", "Hidden"]);
  });
});

const PRESETS: CataloguePreset[] = [
  { id: "nordic-ember", name: "Nordic Ember", bg: "#11141a" } as CataloguePreset,
  { id: "own-thing", name: "Eigenes Ding", bg: "#222222" } as CataloguePreset,
];

function explorer(props: Partial<ExplorerProps> = {}) {
  const all: ExplorerProps = {
    activeDesignId: null,
    myDesigns: [],
    presets: PRESETS,
    istCaptured: false,
    istFileCount: 0,
    onOpenDesign: vi.fn(),
    onOpenPreset: vi.fn(),
    onRestoreOriginal: vi.fn(),
    onOpenBackups: vi.fn(),
    onOpenSystemHub: vi.fn(),
    ...props,
  };
  render(<Explorer {...all} />);
  return all;
}

describe("Explorer", () => {
  it("without saved designs has no own section; presets, then protection", () => {
    explorer();
    const aside = screen.getByRole("complementary", { name: "Vorlagen und Schutz" });
    expect([...aside.querySelectorAll("h3")].map((h) => h.textContent)).toEqual(["Vorlagen", "Wiederherstellung & Schutz"]);
    expect(screen.queryByText("Eigene Vorlagen")).toBeNull();
  });

  it("lists saved designs with their swatch, the fallback colour without one, and marks the active one", () => {
    const props = explorer({
      activeDesignId: "b",
      myDesigns: [
        { id: "a", name: "Ohne Farbe" },
        { id: "b", name: "Blau", bg_hex: "#0000ff" },
      ],
    });
    expect(screen.getByText("Eigene Vorlagen")).toBeTruthy();
    const a = screen.getByTestId("explorer-design-a");
    const b = screen.getByTestId("explorer-design-b");
    expect([a, b].map((x) => x.querySelector("[data-swatch]")!.getAttribute("data-swatch"))).toEqual(["#1a1f2c", "#0000ff"]);
    expect([a.getAttribute("aria-current"), b.getAttribute("aria-current"), b.className]).toEqual([null, "true", "zw-explorer-entry active"]);
    fireEvent.click(a);
    expect((props.onOpenDesign as ReturnType<typeof vi.fn>).mock.calls[0][0].id).toBe("a");
  });

  it("names presets by their catalogue text and opens them", () => {
    const props = explorer({ activeDesignId: "own-thing" });
    expect(screen.getByTestId("explorer-preset-own-thing").getAttribute("aria-current")).toBe("true");
    fireEvent.click(screen.getByText("Eigenes Ding"));
    expect((props.onOpenPreset as ReturnType<typeof vi.fn>).mock.calls[0][0].id).toBe("own-thing");
  });

  it.each([
    // A preset opens as the draft under the preset's name; a saved design of that name wins.
    ["draft", "Nordic Ember", [], "nordic-ember"],
    ["draft", "Nordic Ember", [{ id: "draft", name: "Nordic Ember" }], null],
    ["draft", "Anderer Name", [], null],
  ])("the open design %s named %s marks preset %s", (id, name, myDesigns, marked) => {
    explorer({ activeDesignId: id, activeDesignName: name, myDesigns });
    const current = screen.queryAllByRole("button").filter((b) => b.getAttribute("aria-current") === "true" && b.dataset.testid?.startsWith("explorer-preset-"));
    expect(current.map((b) => b.dataset.testid!.slice("explorer-preset-".length))).toEqual(marked ? [marked] : []);
  });

  it.each([
    [3, "Ursprungszustand gesichert (3 Dateien) – zum Wiederherstellen klicken"],
    [1, "Ursprungszustand gesichert (1 Datei) – zum Wiederherstellen klicken"],
    [0, "Ursprungszustand gesichert – zum Wiederherstellen klicken"],
  ])("a captured original state with %i files is a restore button", (count, title) => {
    const props = explorer({ istCaptured: true, istFileCount: count });
    const original = screen.getByTestId("explorer-original");
    expect([original.tagName, original.title, original.textContent]).toEqual(["BUTTON", title, "Ursprungszustand geschützt"]);
    fireEvent.click(original);
    fireEvent.click(screen.getByText("Sicherungen & Verlauf"));
    fireEvent.click(screen.getByText("System & Schutz"));
    expect([props.onRestoreOriginal, props.onOpenBackups, props.onOpenSystemHub].map((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length)).toEqual([1, 1, 1]);
  });

  it("an original state not yet captured is a status entry that says so, as the dialogs do", () => {
    explorer();
    const original = screen.getByTestId("explorer-original");
    expect([original.tagName, original.textContent]).toEqual(["DIV", "Ursprungszustand Noch nicht erfasstVor erster Änderung geschützt"]);
  });
});

describe("StepBar", () => {
  const steps = workbenchSteps(record({ draft_bg: "#303030" }), record(), lookup("de"));
  function bar(activeZone: string | null) {
    const onSelectZone = vi.fn();
    const onRealTerminal = vi.fn();
    render(<StepBar steps={steps} activeZone={activeZone} onSelectZone={onSelectZone} onRealTerminal={onRealTerminal} />);
    return { onSelectZone, onRealTerminal, tabs: screen.getAllByRole("tab") };
  }

  it("numbers the tabs, marks the changed one and selects a clicked zone", () => {
    const { tabs, onSelectZone } = bar("logo");
    expect(screen.getByRole("tablist", { name: "Werkbank-Bereiche" })).toBeTruthy();
    expect(tabs.map((t) => t.textContent)).toEqual(["1 Fenster•", "2 Schrift & Cursor", "3 Logo", "4 Systeminfo", "5 Prompt"]);
    expect(tabs.map((t) => t.getAttribute("aria-selected"))).toEqual(["false", "false", "true", "false", "false"]);
    const dot = screen.getByRole("img", { name: "Geändert" });
    expect(dot.title).toBe("Ungesicherte Änderungen in diesem Bereich");
    fireEvent.click(tabs[3]!);
    expect(onSelectZone.mock.calls).toEqual([["sysinfo"]]);
  });

  it("a prompt segment selects the prompt tab", () => {
    const { tabs } = bar("seg-git");
    expect(tabs.map((t) => t.getAttribute("aria-selected"))).toEqual(["false", "false", "false", "false", "true"]);
  });

  it("moves the focus with wrap-around, Home and End, without selecting", () => {
    const { tabs, onSelectZone } = bar(null);
    tabs[0]!.focus();
    const keys: [string, number][] = [["ArrowLeft", 4], ["ArrowRight", 0], ["ArrowRight", 1], ["End", 4], ["Home", 0]];
    for (const [key, at] of keys) {
      const moved = fireEvent.keyDown(document.activeElement!, { key });
      expect([document.activeElement, moved]).toEqual([tabs[at], false]);
    }
    // Other keys leave the focus and their default alone.
    expect(fireEvent.keyDown(tabs[0]!, { key: "a" })).toBe(true);
    expect(onSelectZone).not.toHaveBeenCalled();
  });

  it("the real-terminal pill runs its action", () => {
    const { onRealTerminal } = bar(null);
    const pill = screen.getByRole("button", { name: "Entwurf im echten Terminal öffnen" });
    expect([pill.textContent, pill.title]).toEqual([
      "Echtes Terminal",
      "Öffnet das echte Terminal mit deinem aktuellen Entwurf – ohne deine Systemdateien zu verändern",
    ]);
    fireEvent.click(pill);
    expect(onRealTerminal).toHaveBeenCalledTimes(1);
  });
});

describe("ZonePanel", () => {
  const seen: ZoneInspectorProps[] = [];
  const Probe = (props: ZoneInspectorProps) => {
    seen.push(props);
    return <div data-testid="probe">{props.zoneId}</div>;
  };
  function panel(activeZone: string | null, extra: Partial<ZonePanelProps> = {}, language: Language = "de") {
    seen.length = 0;
    const design = record();
    const props: ZonePanelProps = {
      activeZone,
      steps: workbenchSteps(design, design, lookup(language)),
      pendingSetting: null,
      onSelectZone: vi.fn(),
      design,
      baseline: design,
      appliedThisSession: false,
      terminalName: "Kitty",
      palettePresets: [],
      fastfetchModules: [],
      starshipModules: [],
      disks: [],
      onClose: vi.fn(),
      refreshDraft: async () => {},
      onError: vi.fn(),
      onToast: vi.fn(),
      ...extra,
    };
    render(
      <LanguageProvider initialLanguage={language} sendBackendLanguage={async () => {}}>
        <EntryDropProvider>
          <ZonePanel {...props} />
        </EntryDropProvider>
      </LanguageProvider>,
    );
    return props;
  }

  it("shows the overview without an active zone; a card selects its zone", () => {
    const props = panel(null);
    expect(screen.getByRole("heading").textContent).toBe("Fünf Schritte");
    expect(screen.getByText("Klicke ins Terminal oder wähle einen Schritt.")).toBeTruthy();
    const cards = [...document.querySelectorAll(".zw-overview-card")];
    expect(cards.map((c) => c.textContent)).toContain("4 Systeminfo2 aktive Zeilen · 64 Module");
    fireEvent.click(cards[2]!);
    expect((props.onSelectZone as ReturnType<typeof vi.fn>).mock.calls).toEqual([["logo"]]);
  });

  it("the English overview keeps 64 modules", () => {
    panel(null, {}, "en");
    expect(screen.getByRole("heading").textContent).toBe("Five steps");
    expect(screen.getByText("2 active lines · 64 modules")).toBeTruthy();
  });

  it("a prompt segment opens the prompt zone with that segment", () => {
    panel("seg-git", { inspectors: { prompt: Probe } });
    expect([screen.getByTestId("probe").textContent, seen.at(-1)!.segmentId]).toEqual(["prompt", "git"]);
    cleanup();
    panel("prompt", { inspectors: { prompt: Probe } });
    expect(seen.at(-1)!.segmentId).toBeNull();
  });

  it("is wide only for the system information", () => {
    panel("sysinfo");
    expect(screen.getByTestId("zone-panel").className).toBe("zw-zone-panel wide");
    cleanup();
    panel("logo");
    expect(screen.getByTestId("zone-panel").className).toBe("zw-zone-panel");
  });

  it.each([
    [{ settingId: "x", zoneId: "background", advanced: true }, true],
    [{ settingId: "x", zoneId: "background", advanced: false }, false],
    [{ settingId: "x", zoneId: "logo", advanced: true }, false],
    [null, false],
  ])("forces the advanced section open only for an advanced setting of this zone: %j", (pendingSetting, forced) => {
    panel("background", { pendingSetting, inspectors: { background: Probe } });
    expect(seen.at(-1)!.forceAdvancedOpen).toBe(forced);
  });

  it("each zone's frame shows its own title and help until its inspector is there", () => {
    panel("font-cursor");
    expect(screen.getByRole("region", { name: "Schrift & Cursor" }).getAttribute("data-zone-id")).toBe("font-cursor");
    fireEvent.click(screen.getByRole("button", { name: "Hilfe zu diesem Bereich" }));
    expect(screen.getByTestId("inspector-help").textContent).toMatch(/^Legt Schriftart, Schriftgröße/);
  });
});
