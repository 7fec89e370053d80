import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fastfetchArgs } from "../../design";
import { settle, clickAndSettle } from "../../test/dom";
import { LanguageProvider, type Language } from "../../i18n";
import { EntryDropProvider } from "../entryDrop";
import { FakeTransport, failWithKind } from "../../test/fakeTransport";
import { record } from "../../test/records";
import { PresetsDialog, type PresetsDialogProps } from "./PresetsDialog";

let fake: FakeTransport;
const calls = (name: string) => fake.argsOf(name);
const click = clickAndSettle;

function mount(patch: Partial<PresetsDialogProps> = {}, language: Language = "de") {
  const spies = { onClose: vi.fn(), onImported: vi.fn(), onError: vi.fn() };
  const props: PresetsDialogProps = { open: true, design: record(), ...spies, ...patch };
  const view = (p: PresetsDialogProps) => (
    <LanguageProvider initialLanguage={language}>
      <EntryDropProvider>
        <PresetsDialog {...p} />
      </EntryDropProvider>
    </LanguageProvider>
  );
  const { rerender } = render(view(props));
  return { ...spies, props, rerender: (p: Partial<PresetsDialogProps>) => rerender(view({ ...props, ...p })) };
}

const tab = (name: string) => screen.getByRole("tab", { name });
const loadButton = (preset: string) => screen.getByText(preset).parentElement!.querySelector("button")!;

beforeEach(() => {
  fake = new FakeTransport()
    .answer("list_starship_presets_cmd", ["pastel-powerline", "plain-text-symbols"])
    .answer("list_fastfetch_presets_cmd", ["all.jsonc", "examples/9.jsonc"])
    .install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

describe("opening", () => {
  it("asks for both lists in parallel; a failure or a reply that is no list shows none", async () => {
    fake.fail("list_starship_presets_cmd", failWithKind("tool_missing", "no starship")).answer("list_fastfetch_presets_cmd", { nope: 1 });
    const spies = mount();
    await settle();
    expect(fake.names()).toEqual(["list_starship_presets_cmd", "list_fastfetch_presets_cmd"]);
    expect(screen.getByText("Keine Starship-Vorlagen gefunden.")).toBeTruthy();
    await click(tab("Fastfetch-Vorlagen"));
    expect(screen.getByText("Keine Fastfetch-Vorlagen gefunden.")).toBeTruthy();
    expect(spies.onError).not.toHaveBeenCalled();
  });

  it("keeps the last chosen tab for the next opening; arrows move the focus with wrap-around", async () => {
    const { rerender } = mount({}, "en");
    await settle();
    expect(tab("Prompt presets").getAttribute("aria-selected")).toBe("true");
    await click(tab("Paste ASCII logo"));
    rerender({ open: false });
    rerender({ open: true });
    await settle();
    expect(tab("Paste ASCII logo").getAttribute("aria-selected")).toBe("true");
    fireEvent.keyDown(tab("Paste ASCII logo"), { key: "ArrowRight" });
    expect(document.activeElement).toBe(tab("Prompt presets"));
    fireEvent.keyDown(tab("Prompt presets"), { key: "ArrowLeft" });
    expect(document.activeElement).toBe(tab("Paste ASCII logo"));
    fireEvent.keyDown(tab("Paste ASCII logo"), { key: "Home" });
    expect(document.activeElement).toBe(tab("Prompt presets"));
  });
});

describe("starship presets", () => {
  it("saves the mapped segments and the preset's add_newline, then reports and closes", async () => {
    const lines = [[{ module: "username", enabled: true }, { module: "directory", enabled: true }, { module: "dir", enabled: true }], [{ module: "directory", enabled: true }, { module: "git_branch", enabled: false }]];
    fake.answer("import_starship_preset_cmd", { name: "pastel-powerline", layout: { lines }, add_newline: true });
    const spies = mount();
    await settle();
    await click(loadButton("pastel-powerline"));
    expect(calls("import_starship_preset_cmd")).toEqual([{ name: "pastel-powerline" }]);
    expect(calls("v2_save_draft_prompt")).toEqual([{ segments: ["user", "dir"] }]);
    expect(calls("v2_save_draft_prompt_options")).toEqual([{ addNewline: true, transient: null, separator: null }]);
    expect(spies.onImported).toHaveBeenCalledWith("Starship-Vorlage „pastel-powerline“ geladen.");
    expect(spies.onClose).toHaveBeenCalled();
  });

  it("with only unknown modules changes no segments but still applies add_newline and succeeds", async () => {
    const lines = [[{ module: "aws", enabled: true }, { module: "character", enabled: true }]];
    fake.answer("import_starship_preset_cmd", { name: "plain-text-symbols", layout: { lines }, add_newline: false });
    const spies = mount({}, "en");
    await settle();
    await click(loadButton("plain-text-symbols"));
    expect(calls("v2_save_draft_prompt")).toEqual([]);
    expect(calls("v2_save_draft_prompt_options")).toEqual([{ addNewline: false, transient: null, separator: null }]);
    expect(spies.onImported).toHaveBeenCalledWith("Starship preset “plain-text-symbols” loaded.");
  });
});

describe("fastfetch presets", () => {
  it("saves the layout's modules over the design's fastfetch arguments", async () => {
    fake.answer("import_fastfetch_preset_cmd", { layout: { items: [{ module: "os" }, { module: "" }, { module: "memory" }] }, report: {} });
    const design = record();
    const spies = mount({ design });
    await settle();
    await click(tab("Fastfetch-Vorlagen"));
    await click(loadButton("examples/9.jsonc"));
    expect(calls("v2_save_draft_fastfetch")).toEqual([{ args: fastfetchArgs(design, { showSysinfo: true, sysinfoModules: ["os", "memory"] }) }]);
    expect(spies.onImported).toHaveBeenCalledWith("Fastfetch-Vorlage „examples/9.jsonc“ geladen.");
  });

  it.each([
    ["de", "Fastfetch-Vorlage „all.jsonc“ enthält keine übernehmbaren Zeilen."],
    ["en", "Fastfetch preset “all.jsonc” has no lines that can be used."],
  ] as const)("a preset without modules reports the error and saves nothing (%s)", async (language, text) => {
    fake.answer("import_fastfetch_preset_cmd", { layout: { items: [{ kind: "break" }] }, report: {} });
    const spies = mount({}, language);
    await settle();
    fireEvent.click(screen.getAllByRole("tab")[1]);
    await click(loadButton("all.jsonc"));
    expect(calls("v2_save_draft_fastfetch")).toEqual([]);
    expect(String(spies.onError.mock.calls[0][0])).toBe(`Error: ${text}`);
    expect([spies.onImported.mock.calls.length, spies.onClose.mock.calls.length]).toEqual([0, 0]);
  });

  it.each([
    ["de", 150, "Deine fastfetch-Konfiguration hat 150 Einträge, der Entwurf hält höchstens 48."],
    ["en", 60, "Your fastfetch configuration has 60 entries; the design holds at most 48."],
  ] as const)("on a file with more entries than the design holds says so before a preset is loaded (%s)", async (language, count, text) => {
    mount({ design: record({ live_fetch_entries_over_limit: count }) }, language);
    await settle();
    fireEvent.click(screen.getAllByRole("tab")[1]);
    expect(screen.getByTestId("presets-entries-over-limit").textContent).toContain(text);
    expect(calls("v2_save_draft_fastfetch")).toEqual([]);
  });

  it("on such a file a preset load and a taken picture ask first; cancel sends nothing and keeps the dialog open", async () => {
    fake
      .answer("import_fastfetch_preset_cmd", { layout: { items: [{ module: "os" }] }, report: {} })
      .answer("import_ascii_art_cmd", { lines: ["#"] });
    const spies = mount({ design: record({ live_fetch_entries_over_limit: 150 }) });
    await settle();
    const cancel = async () => {
      const question = screen.getByTestId("fetch-entries-over-limit");
      expect(question.textContent).toContain("hat 150 Einträge");
      await click(within(question).getByRole("button", { name: "Abbrechen" }));
    };
    await click(tab("Fastfetch-Vorlagen"));
    await click(loadButton("examples/9.jsonc"));
    await cancel();
    await click(tab("ASCII-Logo einfügen"));
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "#" } });
    await click(screen.getByRole("button", { name: "Als Logo übernehmen" }));
    await cancel();
    expect(calls("v2_save_draft_fastfetch")).toEqual([]);
    expect([spies.onImported.mock.calls.length, spies.onClose.mock.calls.length]).toEqual([0, 0]);
  });

  it("a file within the limit shows no such note", async () => {
    mount();
    await settle();
    await click(tab("Fastfetch-Vorlagen"));
    expect(screen.queryByTestId("presets-entries-over-limit")).toBeNull();
  });

  it("without a working design shows the note and disables every Load", async () => {
    mount({ design: null });
    await settle();
    await click(tab("Fastfetch-Vorlagen"));
    expect(screen.getByText("Bitte öffne zuerst einen Entwurf im Studio, um eine Fastfetch-Vorlage zu übernehmen.")).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "Laden" }).every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });
});

describe("pasted ASCII art", () => {
  const useButton = () => screen.getByRole("button", { name: "Als Logo übernehmen" }) as HTMLButtonElement;
  const paste = (text: string) => fireEvent.change(screen.getByPlaceholderText("ASCII-Art hier einfügen …"), { target: { value: text } });

  it("keeps the pasted text when the backend returns no lines", async () => {
    fake.answer("import_ascii_art_cmd", { lines: [], width: 0, height: 0, notes: [] });
    const design = record();
    const spies = mount({ design });
    await settle();
    await click(tab("ASCII-Logo einfügen"));
    expect(useButton().disabled).toBe(true);
    paste("   ");
    expect(useButton().disabled).toBe(true);
    paste(" /\\_/\\\n( o.o )");
    await click(useButton());
    expect(calls("import_ascii_art_cmd")).toEqual([{ text: " /\\_/\\\n( o.o )" }]);
    expect(calls("v2_save_draft_fastfetch")).toEqual([
      { args: fastfetchArgs(design, { showLogo: true, logoStyle: "custom", logoText: " /\\_/\\\n( o.o )" }) },
    ]);
    expect(spies.onImported).toHaveBeenCalledWith("Text-Logo übernommen.");
  });

  it("stores the backend's lines joined with line feeds", async () => {
    fake.answer("import_ascii_art_cmd", { lines: ["ab", "cd"], width: 2, height: 2, notes: [] });
    mount({}, "en");
    await settle();
    await click(tab("Paste ASCII logo"));
    fireEvent.change(screen.getByPlaceholderText("Paste ASCII art here …"), { target: { value: "ab\tx\ncd" } });
    await click(screen.getByRole("button", { name: "Use as logo" }));
    expect((calls("v2_save_draft_fastfetch")[0].args as Record<string, unknown>).logoText).toBe("ab\ncd");
  });

  it("without a design shows the note and keeps the button disabled", async () => {
    mount({ design: null });
    await settle();
    await click(tab("ASCII-Logo einfügen"));
    paste("xx");
    expect(screen.getByText("Bitte öffne zuerst einen Entwurf im Studio, um ein ASCII-Logo zu übernehmen.")).toBeTruthy();
    expect(useButton().disabled).toBe(true);
  });
});
