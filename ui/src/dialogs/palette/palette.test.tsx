import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider } from "../../i18n";
import { FakeTransport, failWithText } from "../../test/fakeTransport";
import { displayTime } from "../dateDisplay";
import { CommandPalette, type CommandPaletteProps } from "./CommandPalette";
import { searchSettings } from "./search";
import { SETTINGS_TABLE } from "./settingsIndex.fixture";
import { SETTINGS_INDEX } from "./settingsIndex";

const ZONES: Record<string, [string, string]> = {
  background: ["Fenster", "Window"],
  "font-cursor": ["Schrift & Cursor", "Font & Cursor"],
  logo: ["Logo", "Logo"],
  sysinfo: ["Systeminfo", "System Info"],
  prompt: ["Prompt", "Prompt"],
};

/** The transcribed table read back into rows. */
function tableRows() {
  return SETTINGS_TABLE.trim()
    .split("\n")
    .map((line) => {
      const [settingId, zoneId, advanced, labels, keywords] = line
        .replace(/^\|\s*|\s*\|$/g, "")
        .split(" | ")
        .map((c) => c.trim());
      const [, labelDe, labelEn] = /^"(.*)" \/ "(.*)"$/.exec(labels)!;
      const [zoneLabelDe, zoneLabelEn] = ZONES[zoneId];
      return { settingId, zoneId, advanced: advanced === "yes", labelDe, labelEn, zoneLabelDe, zoneLabelEn, keywords: keywords.split(", ") };
    });
}

describe("settings index", () => {
  it("holds the table's 86 rows in its order", () => {
    const rows = tableRows();
    expect(rows).toHaveLength(86);
    expect(SETTINGS_INDEX.map((r) => ({ ...r, keywords: [...r.keywords] }))).toEqual(rows);
    expect(new Set(rows.map((r) => r.settingId)).size).toBe(86);
  });

  it("finds by labels, zone labels and keywords, trimmed and in any case, never by the advanced flag", () => {
    const ids = (q: string) => searchSettings(q).map((r) => r.settingId);
    expect(ids("blur")).toEqual(["window.blur"]);
    const marked = tableRows().filter((r) => r.keywords.includes("erweitert"));
    expect(ids(" ERWEITERT ")).toEqual(marked.map((r) => r.settingId));
    // Advanced rows without the keyword stay out, a basic row with it is in.
    expect(ids(" ERWEITERT ")).not.toContain("window.ansi");
    expect(ids(" ERWEITERT ")).toContain("logo.customAscii");
    expect(ids("system info").length).toBe(tableRows().filter((r) => r.zoneId === "sysinfo").length);
    expect(ids("")).toEqual([]);
    expect(ids("   ")).toEqual([]);
  });
});

describe("date display", () => {
  const normal = (s: string) => s.replace(/\u202f/g, " ");
  it.each([
    ["2026-03-05T14:07:00", "de", "05.03.26, 14:07"],
    ["2026-03-05T14:07", "en", "3/5/26, 2:07 PM"],
    ["2026-03-05T09:30:15.250", "en", "3/5/26, 9:30 AM"],
    ["2026-03-05T14:07:00", "de-AT", "05.03.26, 14:07"],
    ["14:07", "de", "14:07"],
    ["2026-03-05 14:07", "de", "2026-03-05 14:07"],
    ["2026-13-45T99:99", "en", "2026-13-45T99:99"],
    ["Stand vor dem Urlaub", "de", "Stand vor dem Urlaub"],
    ["", "de", ""],
  ])("%j in %s", (value, language, shown) => {
    expect(normal(displayTime(value, language))).toBe(shown);
  });

  it("shows nothing for a missing value", () => {
    expect(displayTime(null, "de")).toBe("");
    expect(displayTime(undefined, "en")).toBe("");
  });
});

type Handler = Exclude<keyof CommandPaletteProps, "open" | "terminalId" | "hasDesign">;
const HANDLERS: Handler[] = [
  "onClose", "onGallery", "onStatus", "onTools", "onBackup", "onPresets", "onSave", "onMarkTimeline",
  "onExport", "onLoadTimeline", "onSelectSetting", "onHandbook", "onDisableArea",
];

let fake: FakeTransport;
let log: string[];

const STATES = [
  { id: "s1", time: "2026-03-05T14:07:00", name: "Morgens", bg_hex: "#000000" },
  { id: "s2", time: "gestern abend", name: "Nacht" },
];

function handlers(): Record<Handler, (arg?: unknown) => void> {
  return Object.fromEntries(
    HANDLERS.map((h) => [h, (arg?: unknown) => void log.push(arg === undefined ? h : `${h}:${typeof arg === "string" ? arg : (arg as { settingId: string }).settingId}`)]),
  ) as Record<Handler, (arg?: unknown) => void>;
}

function Harness(props: { open: boolean; hasDesign: boolean }) {
  return <CommandPalette open={props.open} terminalId="kitty" hasDesign={props.hasDesign} {...handlers()} />;
}

async function mount(options: { hasDesign?: boolean; language?: "de" | "en" } = {}) {
  const view = render(
    <LanguageProvider initialLanguage={options.language ?? "de"} sendBackendLanguage={async () => null}>
      <Harness open hasDesign={options.hasDesign ?? true} />
    </LanguageProvider>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
  return view;
}

const type = (text: string) => fireEvent.change(screen.getByTestId("palette-query"), { target: { value: text } });
const shown = (prefix: string) =>
  screen.queryAllByTestId(new RegExp(`^palette-${prefix}-`)).map((el) => el.dataset.testid!.slice(`palette-${prefix}-`.length));
const ALL_ACTIONS = ["gallery", "save", "save-tl", "export", "presets", "status", "tools", "backup", "manual", "disable-area"];
const ALWAYS = ["gallery", "status", "tools", "backup", "manual", "disable-area"];

beforeEach(() => {
  vi.useFakeTimers();
  log = [];
  fake = new FakeTransport().answer("v2_list_timeline_snapshots", STATES).install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
});

describe("command palette", () => {
  it("opens with an empty field that has the focus and lists the timeline states", async () => {
    await mount();
    const dialog = screen.getByRole("dialog", { name: "Aktionen & Zeitstrahl" });
    const field = screen.getByRole("combobox", { name: "Einstellung oder Befehl suchen" });
    expect(field.getAttribute("placeholder")).toBe("Einstellung, Befehl oder Zeitstrahl-Stand suchen …");
    expect(document.activeElement).toBe(field);
    expect(dialog.contains(field)).toBe(true);
    expect(fake.names()).toEqual(["v2_list_timeline_snapshots"]);
    expect(shown("state")).toEqual(["s1", "s2"]);
  });

  it("with an empty query shows no settings, all actions and all states", async () => {
    await mount();
    expect([shown("setting"), shown("action"), shown("state")]).toEqual([[], ALL_ACTIONS, ["s1", "s2"]]);
    expect(screen.queryByText("Keine passenden Befehle.")).toBeNull();
  });

  it("without a design keeps only the actions that need none", async () => {
    await mount({ hasDesign: false });
    expect([shown("setting"), shown("action"), shown("state")]).toEqual([[], ALWAYS, []]);
    type("blur");
    expect(shown("setting")).toEqual([]);
  });

  it("finds the blur setting and no action, shown in the interface language", async () => {
    await mount();
    type("blur");
    expect([shown("setting"), shown("action"), shown("state")]).toEqual([["window.blur"], [], []]);
    expect(screen.getByTestId("palette-setting-window.blur").textContent).toBe("UnschärfeFenster");
    cleanup();
    await mount({ language: "en" });
    type("blur");
    expect(screen.getByTestId("palette-setting-window.blur").textContent).toBe("BlurWindow");
  });

  it("marks advanced rows in the hint and finds every keyword row for a padded capital query", async () => {
    await mount({ language: "en" });
    type(" ERWEITERT ");
    expect(shown("setting")).toHaveLength(tableRows().filter((r) => r.keywords.includes("erweitert")).length);
    expect([shown("action"), shown("state")]).toEqual([[], []]);
    expect(screen.getByTestId("palette-setting-window.hideDecorations").textContent).toBe(
      "Borderless window (no title bar)Window · Advanced",
    );
    expect(screen.getByTestId("palette-setting-logo.customAscii").textContent).toBe("Custom ASCII logoLogo");
  });

  it.each(["de", "en"] as const)("shows the empty text for \"save\" without a design (%s)", async (language) => {
    await mount({ hasDesign: false, language });
    type("save");
    expect([shown("setting"), shown("action"), shown("state")]).toEqual([[], [], []]);
    expect(screen.getByText(language === "de" ? "Keine passenden Befehle." : "No matching commands.")).toBeTruthy();
  });

  it("matches actions by their shown label and states by time and name, ignoring case", async () => {
    await mount({ language: "en" });
    type("SAVE");
    expect(shown("action")).toEqual(["save", "save-tl"]);
    type("NACHT");
    expect([shown("action"), shown("state")]).toEqual([[], ["s2"]]);
    type("2026-03");
    expect(shown("state")).toEqual(["s1"]);
  });

  it("shows a state's time as a date, and a time that is not one unchanged", async () => {
    await mount();
    const text = (id: string) => within(screen.getByTestId(`palette-state-${id}`)).getByRole("option").textContent;
    expect(text("s1")).toBe("Stand aus dem Zeitstrahl laden: 05.03.26, 14:07 (Morgens)");
    expect(text("s2")).toBe("Stand aus dem Zeitstrahl laden: gestern abend (Nacht)");
  });

  it.each([
    ["de", [
      ["gallery", "Zur Galerie wechseln", "Start"],
      ["save", "Als Entwurf speichern", "Strg+S"],
      ["save-tl", "Stand im Zeitstrahl merken", "Zeitstrahl"],
      ["export", "Aktuellen Entwurf als .mirv exportieren", ".mirv"],
      ["presets", "Vorlagen & Text-Logos", "Starship / Fastfetch"],
      ["status", "System-Status öffnen", "Diagnose"],
      ["tools", "Tools & Software verwalten", "Pakete"],
      ["backup", "Wiederherstellungspunkte & Ursprungszustand", "Wiederherstellen"],
      ["manual", "Handbuch im Browser öffnen", "Hilfe / .mirv"],
      ["disable-area", "Einzelnen Bereich abschalten", "Prompt / Sysinfo / Terminal"],
    ]],
    ["en", [
      ["gallery", "Switch to Gallery", "Home"],
      ["save", "Save as draft", "Ctrl+S"],
      ["save-tl", "Save state to timeline", "Timeline"],
      ["export", "Export current draft as .mirv", ".mirv"],
      ["presets", "Presets & Text Logos", "Starship / Fastfetch"],
      ["status", "Open system status", "Diagnostics"],
      ["tools", "Manage tools & software", "Packages"],
      ["backup", "Restore points & original state", "Restore"],
      ["manual", "Open manual in browser (German)", "Help / .mirv"],
      ["disable-area", "Disable single section", "Prompt / System info / Terminal"],
    ]],
  ] as const)("labels its actions and hints as the action table does (%s)", async (language, table) => {
    await mount({ language });
    const rows = shown("action").map((id) => {
      const button = screen.getByTestId(`palette-action-${id}`);
      return [id, button.querySelector(".zw-palette-label")!.textContent, button.querySelector(".zw-palette-hint")!.textContent];
    });
    expect(rows).toEqual(table.map((r) => [...r]));
  });

  it("closes first and then runs the chosen action, setting or state", async () => {
    await mount();
    const runs: Record<string, string> = {
      gallery: "onGallery", save: "onSave", "save-tl": "onMarkTimeline", export: "onExport", presets: "onPresets",
      status: "onStatus", tools: "onTools", backup: "onBackup", manual: "onHandbook", "disable-area": "onDisableArea",
    };
    for (const [id, handler] of Object.entries(runs)) {
      log = [];
      fireEvent.click(screen.getByTestId(`palette-action-${id}`));
      expect([id, log]).toEqual([id, ["onClose", handler]]);
    }
    log = [];
    type("deckkraft");
    fireEvent.click(screen.getByTestId("palette-setting-window.opacity"));
    expect(log).toEqual(["onClose", "onSelectSetting:window.opacity"]);
    log = [];
    type("");
    fireEvent.click(within(screen.getByTestId("palette-state-s2")).getByRole("option"));
    expect(log).toEqual(["onClose", "onLoadTimeline:s2"]);
  });

  it("moves through the result list with the arrows and runs the active result with Enter", async () => {
    await mount();
    const field = screen.getByRole("combobox", { name: "Einstellung oder Befehl suchen" });
    const list = screen.getByRole("listbox");
    const options = () => within(list).getAllByRole("option");
    const activeTestId = () => {
      const id = field.getAttribute("aria-activedescendant");
      const active = options().filter((o) => o.getAttribute("aria-selected") === "true");
      expect(active.map((o) => o.id)).toEqual([id]);
      return active[0].dataset.testid ?? active[0].closest("[data-testid]")?.getAttribute("data-testid");
    };
    const key = (k: string) => fireEvent.keyDown(field, { key: k });
    // Actions first, then the two states; the first result is active from the start.
    expect(options()).toHaveLength(ALL_ACTIONS.length + 2);
    expect(activeTestId()).toBe("palette-action-gallery");
    key("ArrowDown");
    key("ArrowDown");
    expect(activeTestId()).toBe("palette-action-save-tl");
    key("ArrowUp");
    expect(activeTestId()).toBe("palette-action-save");
    key("ArrowUp");
    key("ArrowUp");
    expect(activeTestId()).toBe("palette-state-s2");
    key("Home");
    expect(activeTestId()).toBe("palette-action-gallery");
    key("End");
    key("Enter");
    expect(log).toEqual(["onClose", "onLoadTimeline:s2"]);
    // A new query starts at its first result again; the focus never left the field.
    log = [];
    key("ArrowDown");
    type("deckkraft");
    expect(activeTestId()).toBe("palette-setting-window.opacity");
    key("Enter");
    expect(log).toEqual(["onClose", "onSelectSetting:window.opacity"]);
    expect(document.activeElement).toBe(field);
    // With no result Enter runs nothing.
    log = [];
    type("zzzz-nothing");
    expect(within(list).queryAllByRole("option")).toEqual([]);
    key("Enter");
    expect(log).toEqual([]);
  });

  it("shows a state's diff with marked lines, falls back to the terminal id and hides on failure", async () => {
    fake.answer("v2_preview_diff", (a: Record<string, unknown>) =>
      a.snapshotId === "s1"
        ? { target_path: "/home/anna/.config/kitty/kitty.conf", lines: ["@@ -1,2 +1,2 @@", "-font_size 11", "+font_size 12", " x"] }
        : { target_path: null, lines: ["+a"] },
    );
    await mount();
    const diffOf = async (id: string) => {
      fireEvent.click(within(screen.getByTestId(`palette-state-${id}`)).getByRole("button", { name: "Diff" }));
      await act(() => vi.advanceTimersByTimeAsync(0));
    };
    await diffOf("s1");
    expect(fake.sent.at(-1)).toEqual({ cmd: "v2_preview_diff", args: { terminalId: "kitty", snapshotId: "s1" } });
    const panel = screen.getByTestId("palette-diff");
    expect(within(panel).getByText("Diff: /home/anna/.config/kitty/kitty.conf")).toBeTruthy();
    const kinds = Array.from(panel.querySelectorAll(".zw-diff-line")).map((l) => [l.textContent, (l as HTMLElement).dataset.kind]);
    expect(kinds).toEqual([
      ["@@ -1,2 +1,2 @@", "hunk"],
      ["-font_size 11", "removed"],
      ["+font_size 12", "added"],
      [" x", "hunk"],
    ]);
    await diffOf("s2");
    expect(within(screen.getByTestId("palette-diff")).getByText("Diff: kitty")).toBeTruthy();
    fireEvent.click(within(screen.getByTestId("palette-diff")).getByRole("button", { name: "Schließen" }));
    expect(screen.queryByTestId("palette-diff")).toBeNull();

    await diffOf("s1");
    fake.fail("v2_preview_diff", failWithText("no such snapshot"));
    await diffOf("s1");
    expect(screen.queryByTestId("palette-diff")).toBeNull();
    expect(log).toEqual([]);
  });

  it("gives an empty state list when the list fails, and starts over when opened again", async () => {
    fake.fail("v2_list_timeline_snapshots", failWithText("broken"));
    const view = await mount();
    expect(shown("state")).toEqual([]);
    expect(shown("action")).toEqual(ALL_ACTIONS);

    fake.answer("v2_list_timeline_snapshots", STATES);
    type("nacht");
    const rerender = (open: boolean) =>
      view.rerender(
        <LanguageProvider initialLanguage="de" sendBackendLanguage={async () => null}>
          <Harness open={open} hasDesign />
        </LanguageProvider>,
      );
    rerender(false);
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender(true);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect((screen.getByTestId("palette-query") as HTMLInputElement).value).toBe("");
    expect(shown("state")).toEqual(["s1", "s2"]);
  });
});
