import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HANDLER_NAME } from "../../bridge";
import type { WorkingDesign } from "../../design";
import { EntryDropProvider } from "../../dialogs/entryDrop";
import { LanguageProvider } from "../../i18n";
import { settle } from "../../test/dom";
import { FakeTransport, failWithText } from "../../test/fakeTransport";
import { KITTY_CAPS, record as kittyRecord } from "../../test/records";
import type { ZoneInspectorProps } from "../../workbench/zoneInspectorProps";
import { LogoZone } from "./LogoZone";
import { slowBackend } from "./slowBackend";
import { zoneProps } from "../testZone";

// The converter is tested on its own; here only its hand-over matters.
vi.mock("../../logo/imageImport", () => ({
  ImageToBlocksImporter: (p: { defaultColor: string; onApply: (lines: string[], colors?: string[]) => void }) => (
    <button type="button" data-default-color={p.defaultColor} onClick={() => p.onApply(["ab", "cd"], ["#111111", "#222222"])}>
      convert
    </button>
  ),
}));

let fake: FakeTransport;
beforeEach(() => {
  fake = new FakeTransport().install();
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
});

const SAVE = "v2_save_draft_fastfetch";
const SUPPORTED = { status: "supported", reason: null };
const LOGO_CAPS = { ...KITTY_CAPS, fastfetch_support: SUPPORTED, logo_image: SUPPORTED };
const record = (changes: Record<string, unknown> = {}, caps: unknown = LOGO_CAPS) => kittyRecord(changes, caps);
const saved = () => fake.argsOf(SAVE).map((a) => a.args as Record<string, unknown>);

interface Mounted {
  props: ZoneInspectorProps;
  rerender: (design: WorkingDesign, extra?: Partial<ZoneInspectorProps>) => void;
}

function mount(design: WorkingDesign, extra: Partial<ZoneInspectorProps> = {}): Mounted {
  const props = zoneProps({
    zoneId: "logo",
    design,
    palettePresets: [{ fg_hex: "#abcdef", bg_hex: "#123456" }],
    onClose: vi.fn(),
    refreshDraft: vi.fn(async () => {}),
    onError: vi.fn(),
    onToast: vi.fn(),
    showLogoImage: vi.fn(),
    clearError: vi.fn(),
    ...extra,
  });

  const view = (p: ZoneInspectorProps) => (
    <LanguageProvider initialLanguage="de">
      <EntryDropProvider>
        <LogoZone {...p} />
      </EntryDropProvider>
    </LanguageProvider>
  );
  const r = render(view(props));
  return {
    props,
    rerender: (next, more = {}) => {
      Object.assign(props, { design: next, ...more });
      r.rerender(view({ ...props }));
    },
  };
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const pressed = (name: string) => button(name).getAttribute("aria-pressed");
const kindChip = (name: string) =>
  [...screen.getByRole("group", { name: "Art" }).querySelectorAll("button")].find((b) => b.textContent === name)!;
const click = async (el: HTMLElement) => {
  fireEvent.click(el);
  await settle();
};
const type = async (el: HTMLElement, value: string) => {
  fireEvent.change(el, { target: { value } });
  await settle();
};

describe("LogoZone kinds", () => {
  it("a design styled minimal opens on the distro kind", async () => {
    mount(record({ draft_logo_style: "minimal" }));
    await settle();
    expect(kindChip("Distro").getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("combobox", { name: "Distro-Logo" })).toBeTruthy();
  });

  it("From letters with blank letters waits for a letter; a failed save keeps that pending kind", async () => {
    const m = mount(record({ draft_logo_style: "generated", draft_logo_text: "ZW" }));
    await settle();
    await type(screen.getByRole("textbox", { name: "Buchstaben" }), "  ");
    expect(saved()).toHaveLength(0);
    await click(kindChip("Distro"));
    m.rerender(record({ draft_logo_style: "distro" }));
    await settle();
    expect(saved().map((a) => a.logoStyle)).toEqual(["distro"]);

    await click(kindChip("Aus Buchstaben"));
    expect(saved()).toHaveLength(1);
    expect(kindChip("Aus Buchstaben").getAttribute("aria-pressed")).toBe("true");

    fake.fail(SAVE, failWithText("kaputt"));
    await type(screen.getByRole("textbox", { name: "Buchstaben" }), " A ");
    expect(saved()[1]).toMatchObject({ logoStyle: "generated", logoLetters: "A" });
    expect(m.props.onError).toHaveBeenCalledTimes(1);
    expect(kindChip("Aus Buchstaben").getAttribute("aria-pressed")).toBe("true");
    expect(m.props.clearError).toHaveBeenCalled();

    fake.answer(SAVE, null);
    await type(screen.getByRole("textbox", { name: "Buchstaben" }), "AB");
    m.rerender(record({ draft_logo_style: "generated", draft_logo_text: "AB" }));
    await settle();
    expect(kindChip("Aus Buchstaben").getAttribute("aria-pressed")).toBe("true");
  });

  it("own art: each non-blank keystroke saves the untrimmed text; the design's changed text replaces it", async () => {
    const m = mount(record({ draft_logo_style: "custom", draft_logo_text: "old" }));
    await settle();
    const area = () => screen.getByRole("textbox", { name: "Eigenes ASCII-Logo" }) as HTMLTextAreaElement;
    await type(area(), "   ");
    await type(area(), " x \n");
    expect(saved()).toEqual([expect.objectContaining({ logoStyle: "custom", logoText: " x \n" })]);
    m.rerender(record({ draft_logo_style: "custom", draft_logo_text: "undone" }));
    await settle();
    expect(area().value).toBe("undone");
  });

  it("the picture kind waits for a picture; the logo switch and the aspect switch save", async () => {
    mount(record({ draft_logo_style: "distro" }));
    await settle();
    await click(kindChip("Bild"));
    expect(saved()).toHaveLength(0);
    expect(kindChip("Bild").getAttribute("aria-pressed")).toBe("true");
    await click(screen.getByRole("switch", { name: "Seitenverhältnis beibehalten" }));
    expect(fake.argsOf("v2_save_draft_fastfetch_extras")).toEqual([{ extras: { logo_preserve_aspect_ratio: true } }]);
    await click(screen.getByRole("switch", { name: "Logo anzeigen" }));
    expect(saved()[0]).toMatchObject({ showLogo: false });
  });

  it("fast typing is not overwritten by the refreshes of the saves still queued", async () => {
    slowBackend(SAVE, () => null, [20, 20, 20]);
    let m: Mounted | null = null;
    const refreshDraft = async () => {
      const last = saved().at(-1)!;
      m!.rerender(record({ draft_logo_style: "generated", draft_logo_text: last.logoLetters }));
    };
    m = mount(record({ draft_logo_style: "generated", draft_logo_text: "ZW" }), { refreshDraft });
    await settle();
    const field = () => screen.getByRole("textbox", { name: "Buchstaben" }) as HTMLInputElement;
    for (const text of ["A", "AB", "ABC"]) fireEvent.change(field(), { target: { value: text } });
    await act(() => new Promise((r) => setTimeout(r, 40)));
    expect(field().value).toBe("ABC");
    await act(() => new Promise((r) => setTimeout(r, 60)));
    expect(saved().map((a) => a.logoLetters)).toEqual(["A", "AB", "ABC"]);
    expect(field().value).toBe("ABC");
  });

  it("the image kind is disabled with its reason where the terminal has no picture logos", async () => {
    mount(record({}, { ...LOGO_CAPS, logo_image: { status: "unsupported", reason: "" } }));
    await settle();
    const chip = kindChip("Bild");
    expect(chip.hasAttribute("disabled")).toBe(true);
    expect(chip.getAttribute("title")).toBe("Dieses Terminal unterstützt keine grafischen Bildlogos.");
    expect(screen.getByText("Dieses Terminal unterstützt keine grafischen Bildlogos.")).toBeTruthy();
  });
});

describe("LogoZone distribution logo", () => {
  it("loads the names once, searches with Enter and takes the first match at large size", async () => {
    fake.answer("list_fastfetch_logos_cmd", [" Kubuntu ", "Ubuntu", "", "Kubuntu", "Arch"]);
    const m = mount(record({ draft_logo_style: "distro", draft_logo_small: true, draft_logo_distro: "Mint" }));
    await settle();
    const search = screen.getByRole("searchbox", { name: "Distro-Logo suchen" });
    await type(search, "UBU");
    expect([...document.querySelectorAll(".zw-logo-matches button")].map((b) => b.textContent)).toEqual(["Kubuntu", "Ubuntu"]);
    fireEvent.keyDown(search, { key: "Enter" });
    await settle();
    expect(saved()[0]).toMatchObject({ logoStyle: "distro", logoDistro: "Kubuntu", logoSmall: false });
    const options = [...screen.getByRole("combobox", { name: "Distro-Logo" }).querySelectorAll("option")].map((o) => o.textContent);
    expect(options).toEqual(["Automatisch (System)", "Mint", "Kubuntu", "Ubuntu"]);

    await type(search, "zzz");
    expect(screen.getByText("Kein passendes Distro-Logo gefunden.")).toBeTruthy();
    await click(kindChip("Eigenes ASCII"));
    m.rerender(record({ draft_logo_style: "distro", draft_logo_distro: "Arch" }));
    await settle();
    expect(fake.names().filter((n) => n === "list_fastfetch_logos_cmd")).toHaveLength(1);
  });

  it("a failed list is not asked again; without fastfetch it is never asked and the zone says so", async () => {
    fake.fail("list_fastfetch_logos_cmd", failWithText("nein"));
    const m = mount(record({ draft_logo_style: "distro" }));
    await settle();
    await click(kindChip("Bild"));
    await click(kindChip("Distro"));
    m.rerender(record({ draft_logo_style: "minimal" }));
    await settle();
    expect(fake.names().filter((n) => n === "list_fastfetch_logos_cmd")).toHaveLength(1);
    cleanup();

    fake.sent.length = 0;
    mount(record({ draft_logo_style: "distro" }, { ...LOGO_CAPS, fastfetch_support: { status: "unsupported", reason: null } }));
    await settle();
    expect(fake.names()).not.toContain("list_fastfetch_logos_cmd");
    expect(screen.getByTestId("inspector-unsupported").querySelector("[data-feature=fastfetch_support] strong")?.textContent).toBe("Logo");
  });

  it("without a small variant the Small chip is disabled and explained", async () => {
    mount(record({ draft_logo_style: "distro" }), { distroSmallAvailable: false });
    await settle();
    expect(button("Klein").hasAttribute("disabled")).toBe(true);
    expect(button("Klein").getAttribute("title")).toBe("Für dieses Logo gibt es keine kleine Fassung");
    await click(button("Groß"));
    expect(saved()[0]).toMatchObject({ logoStyle: "distro", logoSmall: false });
  });
});

describe("LogoZone letters", () => {
  it("a card whose id ends in -small with the emblem style saves emblem-small; old answers are dropped", async () => {
    const replies: Array<(v: unknown) => void> = [];
    const handler = window.webkit?.messageHandlers?.[HANDLER_NAME];
    if (!handler) throw new Error("no transport");
    const post = handler.postMessage.bind(handler);
    handler.postMessage = async (message: unknown) => {
      const m = message as { cmd: string; args: { text?: string } };
      if (m.cmd !== "generate_logo_suggestions_cmd") return post(message);
      await post(message);
      return new Promise((resolve) => replies.push((value) => resolve({ ok: true, value })));
    };
    mount(record({ draft_logo_style: "generated", draft_logo_text: "ZW", draft_logo_letter_style: "block" }));
    await settle();
    await type(screen.getByRole("textbox", { name: "Buchstaben" }), "ZWX");
    expect(fake.argsOf("generate_logo_suggestions_cmd")).toEqual([
      { text: "ZW", maxWidth: 44 },
      { text: "ZWX", maxWidth: 44 },
    ]);
    // The later letters answer first; the answer for "ZW" arriving after must not replace it.
    await act(async () => replies[1]({ items: [{ id: "emblem-zwx-small", style: "emblem", width: 9, height: 3, fits: false, lines: ["Z W X"] }, { id: "empty" }] }));
    await act(async () => replies[0]([{ id: "old", lines: ["old"] }]));
    await settle();
    const cards = [...document.querySelectorAll(".zw-logo-card")];
    expect(cards.map((c) => c.getAttribute("data-card-id"))).toEqual(["emblem-zwx-small"]);
    expect(cards[0].textContent).toContain("Emblem · klein · 9 × 3");
    expect(cards[0].textContent).toContain("zu breit");
    await click(cards[0] as HTMLElement);
    expect(saved().at(-1)).toMatchObject({ logoStyle: "generated", logoLetters: "ZWX", logoLetterStyle: "emblem-small" });
  });

  it("failed suggestions show the plain style chips", async () => {
    fake.fail("generate_logo_suggestions_cmd", failWithText("x"));
    mount(record({ draft_logo_style: "generated", draft_logo_text: "ZW", draft_logo_letter_style: "block" }));
    await settle();
    expect(pressed("Block")).toBe("true");
    await click(button("Emblem"));
    expect(saved()[0]).toMatchObject({ logoStyle: "generated", logoLetters: "ZW", logoLetterStyle: "emblem" });
  });
});

describe("LogoZone colours", () => {
  it.each([
    ["#102030", "#efdfcf"],
    ["nope", "#56b6c2"],
  ])("the gradient from %s saves the end colour %s and drops the line colours", async (colour, end) => {
    mount(record({ draft_logo_style: "custom", draft_logo_text: "a\nb", draft_logo_color: colour, draft_logo_line_colors: ["#111111"] }));
    await settle();
    await click(screen.getByRole("switch", { name: "Farbverlauf (von oben nach unten)" }));
    expect(saved()[0]).toMatchObject({ logoColor: colour, logoGradientTo: end, logoLineColors: null });
  });

  it("a faint logo colour warns; a design without own colour gets the stand-in note", async () => {
    mount(record({ draft_logo_style: "distro", draft_logo_color: null, live_logo_color: null, draft_accent: "#151515", draft_bg: "#101010" }));
    await settle();
    expect(screen.getByText(/Keine eigene Farbe/)).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("Kaum sichtbar auf diesem Hintergrund");
    expect(screen.queryByRole("switch", { name: /Farbverlauf/ })).toBeNull();
  });

  it("line colours: a changed line saves the whole list, the reset button empties it", async () => {
    mount(record({ draft_logo_style: "custom", draft_logo_text: "a\nb\nc\n", draft_logo_color: "#d97736", draft_logo_line_colors: ["#111111"] }), {
      forceAdvancedOpen: true,
    });
    await settle();
    const inputs = [...document.querySelectorAll<HTMLInputElement>("[data-setting-id='logo.lineColors'] input[type=color]")];
    expect(inputs.map((i) => [i.getAttribute("aria-label"), i.value])).toEqual([
      ["Farbe Zeile 1", "#111111"],
      ["Farbe Zeile 2", "#d97736"],
      ["Farbe Zeile 3", "#d97736"],
    ]);
    fireEvent.input(inputs[2], { target: { value: "#00ff00" } });
    await settle();
    expect(saved()[0]).toMatchObject({ logoStyle: "custom", logoLineColors: ["#111111", "#d97736", "#00ff00"], logoGradientTo: null });
    await click(button("Zeilenfarben zurücksetzen"));
    expect(saved()[1]).toMatchObject({ logoStyle: "custom", logoLineColors: null });
    expect(screen.queryByRole("button", { name: "Zeilenfarben zurücksetzen" })).toBeNull();
  });
});

describe("LogoZone custom art", () => {
  it("the converter's lines and colours become the custom logo; the toast follows the save", async () => {
    const m = mount(record({ draft_logo_style: "custom", draft_logo_text: "x", draft_logo_color: "#102030" }));
    await settle();
    expect(button("convert").getAttribute("data-default-color")).toBe("#102030");
    await click(button("convert"));
    expect(saved()[0]).toMatchObject({ logoStyle: "custom", logoText: "ab\ncd", logoLineColors: ["#111111", "#222222"], logoGradientTo: null });
    expect(m.props.onToast).toHaveBeenCalledWith("Bild als ASCII-Logo übernommen");
    expect((screen.getByRole("textbox", { name: "Eigenes ASCII-Logo" }) as HTMLTextAreaElement).value).toBe("ab\ncd");

    fake.fail(SAVE, failWithText("voll"));
    (m.props.onToast as ReturnType<typeof vi.fn>).mockClear();
    await click(button("convert"));
    expect(m.props.onToast).not.toHaveBeenCalled();
  });

  it("the art tools: built-in logos, distro suggestion (its name when it cannot be drawn) and text suggestions", async () => {
    fake
      .answer("list_fastfetch_logos_cmd", Array.from({ length: 15 }, (_, i) => `L${i}`))
      .answer("v2_preview_builtin_logo", ({ name }: Record<string, unknown>) => ({ lines: [`${String(name)}-1`, `${String(name)}-2`] }))
      .answer("suggest_distro_logo_cmd", { logo: "debian" })
      .fail("v2_preview_distro_logo", failWithText("no"))
      .answer("generate_logo_suggestions_cmd", [{ id: "a", art: "ART" }]);
    mount(record({ draft_logo_style: "custom", draft_logo_text: "" }), { forceAdvancedOpen: true });
    await settle();
    await click(button("Text-Vorschläge"));
    await click(button("Distro-Logos …"));
    expect(screen.getByTestId("builtin-logos").querySelectorAll("button")).toHaveLength(12);
    await click(button("L3"));
    await click(button("Distro-Vorschlag"));
    await click(button("Text-Vorschläge"));
    // Without own text the design's name is asked; later the text the distro suggestion left.
    expect(fake.argsOf("generate_logo_suggestions_cmd")).toEqual([
      { text: "Nacht", maxWidth: 44 },
      { text: "debian", maxWidth: 44 },
    ]);
    expect(saved().map((a) => [a.logoStyle, a.logoText])).toEqual([
      ["custom", "ART"],
      ["custom", "L3-1\nL3-2"],
      ["custom", "debian"],
      ["custom", "ART"],
    ]);
  });
});

describe("LogoZone picture", () => {
  const pictureDesign = () =>
    record({ draft_logo_style: "image", draft_logo_image_path: "/logos/a.png", draft_logo_type: "kitty-direct" });

  it("hands the picture to the preview only after the save succeeded", async () => {
    fake.answer("v2_pick_logo_image_file", { path: "/logos/b.png", data_url: "data:image/png;base64,Qg==" });
    fake.fail(SAVE, failWithText("voll"));
    const m = mount(pictureDesign());
    await settle();
    await click(button("Bild wählen …"));
    expect(saved()[0]).toMatchObject({ logoStyle: "image", logoImagePath: "/logos/b.png", logoType: "kitty-direct" });
    expect(m.props.onError).toHaveBeenCalledTimes(1);
    expect(m.props.showLogoImage).not.toHaveBeenCalled();

    fake.answer(SAVE, null);
    await click(button("Bild wählen …"));
    expect(m.props.showLogoImage).toHaveBeenCalledWith("data:image/png;base64,Qg==");
  });

  it("a cancelled chooser saves nothing; an unknown protocol is saved as auto", async () => {
    const m = mount(record({ draft_logo_style: "image", draft_logo_type: "iterm" }));
    await settle();
    await click(button("Bild wählen …"));
    expect(saved()).toHaveLength(0);
    expect(m.props.showLogoImage).not.toHaveBeenCalled();
    fake.answer("v2_pick_logo_image_file", { path: "/p.png", data_url: "d" });
    await click(button("Bild wählen …"));
    expect(saved()[0]).toMatchObject({ logoImagePath: "/p.png", logoType: "auto" });
  });

  it("the width slider's saves reach the backend in order, ending on the last value", async () => {
    const backend = slowBackend(SAVE, (args) => (args.args as Record<string, unknown>).logoWidth);
    mount(pictureDesign(), { forceAdvancedOpen: true });
    await settle();
    const slider = screen.getByRole("slider", { name: "Bildbreite" });
    for (const v of ["30", "32", "34"]) fireEvent.change(slider, { target: { value: v } });
    await act(() => new Promise((r) => setTimeout(r, 120)));
    expect(saved().map((a) => [a.logoStyle, a.logoWidth])).toEqual([["image", 30], ["image", 32], ["image", 34]]);
    expect(backend.mostInFlight()).toBe(1);
    expect(backend.stored()).toBe(34);
  });
});

describe("LogoZone advanced and diagnostics", () => {
  it("position and protocol save their values; the count follows the kind", async () => {
    mount(record({ draft_logo_style: "image", draft_logo_type: "kitty" }), { forceAdvancedOpen: true });
    await settle();
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe("Erweitert (5)");
    expect(pressed("Kitty")).toBe("true");
    await click(button("Sixel"));
    await click(button("Oben"));
    expect(saved()[0]).toMatchObject({ logoType: "sixel" });
    expect(fake.argsOf("v2_save_draft_fastfetch_extras")).toEqual([{ extras: { logo_position: "top" } }]);
  });

  it("finds and disables an override, and reports the alignment check", async () => {
    fake
      .answer("detect_fastfetch_logo_override_cmd", [{ file: "~/.bashrc", line: 3 }])
      .answer("v2_check_logo_alignment", { error: null, centred: false, suggested_top: 2 });
    const m = mount(record(), { forceAdvancedOpen: true });
    await settle();
    await click(button("Alias-Override prüfen"));
    expect(screen.getByText("Fastfetch-Alias-Override erkannt.")).toBeTruthy();
    await click(button("Override abschalten"));
    expect(fake.argsOf("disable_fastfetch_logo_override_cmd")).toEqual([{ confirmed: true }]);
    expect(screen.getByText("Fastfetch-Alias-Override abgeschaltet.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Override abschalten" })).toBeNull();
    await click(button("Ausrichtung prüfen"));
    expect(m.props.onToast).toHaveBeenCalledWith("Empfohlener Abstand oben: 2 Zeilen.");
    fake.answer("v2_check_logo_alignment", { centred: true });
    await click(button("Ausrichtung prüfen"));
    expect(m.props.onToast).toHaveBeenLastCalledWith("Logo ist bereits sauber zentriert.");
  });
});

describe("LogoZone reset", () => {
  it("runs its steps in turn, each failure reported on its own, with -32768 for no tilt", async () => {
    const baseline = record({
      draft_logo_style: "minimal",
      draft_ff_extras: null,
      draft_animation: { kind: "custom", speed: 2, repetitions: 3, transition: "hold", show_sysinfo: true, play_at_start: false },
    });
    const design = record({
      draft_logo_style: "custom",
      draft_logo_text: "abc",
      draft_ff_extras: { logo_spin_tilt: 10 },
    });
    fake.fail(SAVE, failWithText("logo kaputt"));
    const m = mount(design, { baseline });
    await settle();
    await click(screen.getByRole("button", { name: /Zone zurücksetzen|zurücksetzen/ }));
    expect(fake.names().filter((n) => n.startsWith("v2_save_draft"))).toEqual([
      SAVE,
      "v2_save_draft_fastfetch_extras",
      "v2_save_draft_animation",
    ]);
    expect(saved()[0]).toMatchObject({ logoStyle: "minimal", logoText: null, logoLineColors: null, logoImagePath: null });
    expect(fake.argsOf("v2_save_draft_fastfetch_extras")[0]).toEqual({
      extras: { logo_position: "", logo_preserve_aspect_ratio: false, logo_spin: false, logo_spin_speed: 0, logo_spin_tilt: -32768 },
    });
    expect(fake.argsOf("v2_save_draft_animation")[0]).toEqual({
      terminalId: "kitty",
      change: { kind: "none", speed: 2, repetitions: 3, transition: "hold", showSysinfo: true, playAtStart: false },
    });
    expect(m.props.onError).toHaveBeenCalledTimes(1);
    expect(m.props.showLogoImage).toHaveBeenCalledWith(null);
  });
});

describe("LogoZone on a fastfetch file with more entries than the design holds", () => {
  const question = () => screen.queryByTestId("fetch-entries-over-limit");
  const colour = async (value: string) => {
    fireEvent.change(screen.getByRole("textbox", { name: "Logo-Farbe (Hex)" }), { target: { value } });
    await settle();
  };

  it("holds the save until the user chooses: cancel sends nothing, saving anyway sends it and asks no more", async () => {
    mount(record({ draft_logo_style: "distro", live_fetch_entries_over_limit: 150 }));
    await colour("#123456");
    expect(saved()).toEqual([]);
    expect(question()!.textContent).toContain("Deine fastfetch-Konfiguration hat 150 Einträge, der Entwurf hält höchstens 48.");
    await click(within(question()!).getByRole("button", { name: "Abbrechen" }));
    expect([question(), saved()]).toEqual([null, []]);
    await colour("#654321");
    await click(within(question()!).getByRole("button", { name: "Trotzdem speichern" }));
    expect(saved()).toHaveLength(1);
    expect(saved()[0]).toMatchObject({ logoColor: "#654321" });
    await colour("#abcdef");
    expect(question()).toBeNull();
    expect(saved().map((s) => s.logoColor)).toEqual(["#654321", "#abcdef"]);
  });

  it("a called-off text edit shows the draft's text again; the reset asks as well", async () => {
    const d = record({ draft_logo_style: "custom", draft_logo_text: "ab", live_fetch_entries_over_limit: 60 });
    mount(d, { baseline: record({ draft_logo_style: "distro" }) });
    await settle();
    const area = screen.getByRole("textbox", { name: "Eigenes ASCII-Logo" }) as HTMLTextAreaElement;
    fireEvent.change(area, { target: { value: "abc" } });
    await settle();
    await click(within(question()!).getByRole("button", { name: "Abbrechen" }));
    expect([area.value, saved()]).toEqual(["ab", []]);
    await click(screen.getByRole("button", { name: /Zone zurücksetzen|zurücksetzen/ }));
    expect(question()).not.toBeNull();
    await click(within(question()!).getByRole("button", { name: "Abbrechen" }));
    expect(fake.sent.filter((s) => s.cmd.startsWith("v2_save_draft"))).toEqual([]);
  });

  it("a file within the limit saves at once", async () => {
    mount(record({ draft_logo_style: "distro", live_fetch_entries_over_limit: null }));
    await colour("#123456");
    expect(question()).toBeNull();
    expect(saved()[0]).toMatchObject({ logoColor: "#123456" });
  });
});
