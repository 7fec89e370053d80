import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { failWithText } from "../../test/fakeTransport";
import { caps, design, mountZone, fakeProgram, settle } from "../testZone";
import { FontCursorZone } from "./FontCursorZone";

const { fake, sent, names } = fakeProgram();

const REFRESH = { cmd: "v2_read_terminal_colors", args: { terminalId: "kitty" } };
const familyList = () => screen.getByRole("combobox", { name: "Schriftart" }) as HTMLSelectElement;
const optionTexts = () => Array.from(familyList().options).map((o) => o.textContent);

describe("font family", () => {
  it("offers a family that is not installed first, with its label, and keeps it selected", async () => {
    fake().answer("v2_list_monospace_fonts", ["DejaVu Sans Mono", "Hack"]);
    mountZone(FontCursorZone, design({ fontFamily: "Fira Code" }));
    await settle();
    expect(optionTexts()).toEqual(["Fira Code (nicht installiert)", "DejaVu Sans Mono", "Hack"]);
    expect(familyList().value).toBe("Fira Code");
    fireEvent.change(familyList(), { target: { value: "Hack" } });
    await settle();
    expect(sent()).toEqual([{ cmd: "v2_save_draft_font_cursor", args: { terminalId: "kitty", fontFamily: "Hack", fontSize: 12, cursorStyle: "beam" } }, REFRESH]);
  });

  it("names the family plainly without a font list, and offers the default when the design names none", async () => {
    fake().fail("v2_list_monospace_fonts", failWithText("no fc-list"));
    const zone = mountZone(FontCursorZone, design({ fontFamily: "Fira Code" }));
    await settle();
    expect(optionTexts()).toEqual(["Fira Code"]);
    expect(zone.onError).not.toHaveBeenCalled();
    zone.view.unmount();
    fake().answer("v2_list_monospace_fonts", ["Hack"]);
    mountZone(FontCursorZone, design({ fontFamily: "" }));
    await settle();
    expect(optionTexts()).toEqual(["— Standard —", "Hack"]);
    fireEvent.change(familyList(), { target: { value: "" } });
    await settle();
    expect(names()).toEqual([]);
  });
});

describe("font size", () => {
  const slider = () => screen.getByRole("slider", { name: "Schriftgröße" });
  const field = () => screen.getByRole("spinbutton", { name: "Schriftgröße (px)" });

  it("saves once, 120 ms after the slider came to rest", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    mountZone(FontCursorZone, design({ fontSize: 12 }));
    for (let v = 13; v <= 20; v++) {
      fireEvent.change(slider(), { target: { value: String(v) } });
      await act(() => vi.advanceTimersByTimeAsync(50));
    }
    await act(() => vi.advanceTimersByTimeAsync(69));
    expect(names()).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(sent()).toEqual([{ cmd: "v2_save_draft_font_cursor", args: { terminalId: "kitty", fontFamily: "Fira Code", fontSize: 20, cursorStyle: "beam" } }, REFRESH]);
  });

  it("saves a typed value at once, clamped, and drops a pending slider save", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    mountZone(FontCursorZone, design({ fontSize: 12 }));
    fireEvent.change(slider(), { target: { value: "30" } });
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: "100" } });
    fireEvent.blur(field());
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(fake().argsOf("v2_save_draft_font_cursor").map((a) => a.fontSize)).toEqual([72]);
  });

  it("drops the pending save when the zone closes", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const zone = mountZone(FontCursorZone, design({ fontSize: 12 }));
    fireEvent.change(slider(), { target: { value: "16" } });
    zone.view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(names()).toEqual([]);
  });
});

describe("cursor", () => {
  it("sends the shape with the family and size, and the effects with both flags", async () => {
    mountZone(FontCursorZone, design({ cursorBlink: true, cursorTrail: false }));
    fireEvent.click(screen.getByRole("button", { name: "Unterstrich" }));
    fireEvent.click(screen.getByRole("switch", { name: "Cursor blinkt" }));
    fireEvent.click(screen.getByRole("switch", { name: "Cursor-Schweif" }));
    await settle();
    expect(sent()).toEqual([
      { cmd: "v2_save_draft_font_cursor", args: { terminalId: "kitty", fontFamily: "Fira Code", fontSize: 12, cursorStyle: "underline" } },
      REFRESH,
      { cmd: "v2_save_draft_cursor_effects", args: { terminalId: "kitty", cursorBlink: false, cursorTrail: false } },
      REFRESH,
      { cmd: "v2_save_draft_cursor_effects", args: { terminalId: "kitty", cursorBlink: true, cursorTrail: true } },
      REFRESH,
    ]);
  });

  it("shows the Default button only with an own colour; without one the field shows the text colour", async () => {
    const zone = mountZone(FontCursorZone, design({ cursorColor: null, fg: "#c0ffee", lineHeightPercent: 100, letterSpacingPx: 0 }));
    const hex = () => screen.getByRole("textbox", { name: "Cursorfarbe (Hex)" }) as HTMLInputElement;
    expect(screen.queryByRole("button", { name: "Standard" })).toBeNull();
    expect(hex().value).toBe("#c0ffee");
    zone.rerender(design({ cursorColor: "#ff8800", fg: "#c0ffee", lineHeightPercent: 100, letterSpacingPx: 0 }));
    expect(hex().value).toBe("#ff8800");
    // Without a colour of its own the terminal gets the palette's cursor: the field shows that one.
    zone.rerender(design({ cursorColor: null, paletteCursor: "#dce3ec", fg: "#c0caf5", lineHeightPercent: 100, letterSpacingPx: 0 }));
    expect(hex().value).toBe("#dce3ec");
    zone.rerender(design({ cursorColor: "#ff8800", fg: "#c0ffee", lineHeightPercent: 100, letterSpacingPx: 0 }));
    fireEvent.click(screen.getByRole("button", { name: "Standard" }));
    await settle();
    expect(sent()).toEqual([{ cmd: "v2_save_draft_cursor_color", args: { terminalId: "kitty", hex: null } }, REFRESH]);
  });

  it("lists what the terminal lacks in its fixed order and keeps the font size", () => {
    const all = Object.fromEntries(
      ["font_letter_spacing", "font_line_height", "cursor_trail", "cursor_color", "cursor_blink", "cursor_shape", "font_custom"].map((f) => [f, "unsupported"]),
    );
    mountZone(FontCursorZone, design({}, caps(all)));
    const lines = Array.from(document.querySelectorAll("[data-testid=inspector-unsupported] li, [data-testid=inspector-unsupported] p")).map((l) => (l.textContent ?? "").split(":")[0]);
    expect(lines).toEqual(["Schriftart", "Cursorform", "Cursor blinkt", "Cursorfarbe", "Cursor-Schweif", "Zeilenhöhe", "Zeichenabstand"]);
    expect(screen.getByRole("slider", { name: "Schriftgröße" })).toBeTruthy();
    expect(screen.getByText("Erweitert (2)")).toBeTruthy();
  });
});

describe("spacing", () => {
  it("saves each spacing value with the other unchanged, and the Default buttons", async () => {
    mountZone(FontCursorZone, design({ lineHeightPercent: 110, letterSpacingPx: 1 }));
    fireEvent.change(screen.getByRole("slider", { name: "Zeilenhöhe" }), { target: { value: "120" } });
    fireEvent.change(screen.getByRole("slider", { name: "Zeichenabstand" }), { target: { value: "-2" } });
    fireEvent.click(screen.getByTestId("line-height-default"));
    fireEvent.click(screen.getByTestId("letter-spacing-default"));
    await settle();
    expect(fake().argsOf("v2_save_draft_font_spacing")).toEqual([
      { terminalId: "kitty", lineHeightPercent: 120, letterSpacingPx: null },
      { terminalId: "kitty", lineHeightPercent: null, letterSpacingPx: -2 },
      { terminalId: "kitty", lineHeightPercent: 100, letterSpacingPx: null },
      { terminalId: "kitty", lineHeightPercent: null, letterSpacingPx: 0 },
    ]);
  });

  it("hides the Default buttons at the terminal's own values", () => {
    mountZone(FontCursorZone, design({ lineHeightPercent: 100, letterSpacingPx: 0 }));
    expect(screen.queryByTestId("line-height-default")).toBeNull();
    expect(screen.queryByTestId("letter-spacing-default")).toBeNull();
  });
});

describe("glyph check", () => {
  const check = async () => {
    fireEvent.click(screen.getByRole("button", { name: "Nerd-Font-Symbole prüfen" }));
    await settle();
  };
  const result = () => screen.queryByTestId("glyph-result")?.textContent ?? null;

  it("asks for the three probe code points and reports support in both languages", async () => {
    fake().answer("check_glyph_support_cmd", [{ supported: true }, { supported: true }, { supported: true }]);
    const de = mountZone(FontCursorZone, design({ fontFamily: "Hack Nerd Font" }));
    await check();
    expect(fake().argsOf("check_glyph_support_cmd")).toEqual([{ family: "Hack Nerd Font", codepoints: [0xf015, 0xe0a0, 0xf121] }]);
    expect(result()).toBe("„Hack Nerd Font“ unterstützt Nerd-Font-Symbole.");
    de.view.unmount();
    mountZone(FontCursorZone, design({ fontFamily: "Hack Nerd Font" }), { language: "en" });
    fireEvent.click(screen.getByRole("button", { name: "Check Nerd Font glyphs" }));
    await settle();
    expect(result()).toBe('"Hack Nerd Font" supports Nerd Font glyphs.');
  });

  it.each([
    ["no hints", [], "Symbole evtl. unvollständig. Empfehlung: JetBrainsMono Nerd Font installieren."],
    ["a failed hint list", failWithText("boom"), "Symbole evtl. unvollständig. Empfehlung: JetBrainsMono Nerd Font installieren."],
    [
      "the first hint not installed",
      [
        { name: "Hack", command: "apt install fonts-hack", installed: true },
        { name: "Fira", command: "apt install fonts-firacode", installed: false },
      ],
      "Symbole evtl. unvollständig. Fira: apt install fonts-firacode",
    ],
    ["all installed: the first", [{ name: "", command: "apt install x", installed: true }, { name: "B", command: "b", installed: true }], "Symbole evtl. unvollständig. apt install x"],
    ["a name without a command", [{ name: "Nerd Symbols", command: "", installed: false }], "Symbole evtl. unvollständig. Nerd Symbols"],
  ])("with one missing glyph and %s gives the incomplete text", async (_label, hints, text) => {
    fake().answer("check_glyph_support_cmd", [{ supported: true }, { supported: false }, { supported: true }]);
    fake().answer("font_install_hints_cmd", hints);
    mountZone(FontCursorZone, design());
    await check();
    expect(result()).toBe(text);
  });

  it("treats an empty answer as incomplete, clears the result on a new family, and shows a failed check", async () => {
    fake().answer("check_glyph_support_cmd", []);
    const zone = mountZone(FontCursorZone, design());
    await check();
    expect(result()).toMatch(/^Symbole evtl. unvollständig/);
    zone.rerender(design({ fontFamily: "Hack" }));
    expect(result()).toBeNull();
    fake().fail("check_glyph_support_cmd", failWithText("no font"));
    await check();
    expect(zone.onError).toHaveBeenCalledTimes(1);
    expect(result()).toBeNull();
  });

  it("offers the symbol browser as a button", () => {
    mountZone(FontCursorZone, design());
    const browse = document.querySelector("[data-setting-id='fontCursor.symbolBrowse']")!;
    expect(browse.querySelector("button")).not.toBeNull();
  });
});

describe("font zone reset", () => {
  const baseline = design({
    fontFamily: "Hack",
    fontSize: 14,
    cursorStyle: "block",
    cursorBlink: false,
    cursorTrail: true,
    lineHeightPercent: 100,
    letterSpacingPx: 2,
    cursorColor: null,
  });

  it("brings font, cursor, spacing and the cursor colour back in their order", async () => {
    mountZone(FontCursorZone, design({ cursorColor: "#ff0000" }), { baseline });
    fireEvent.click(screen.getByRole("button", { name: /Bereich zurücksetzen/ }));
    await settle();
    expect(sent()).toEqual([
      { cmd: "v2_save_draft_font_cursor", args: { terminalId: "kitty", fontFamily: "Hack", fontSize: 14, cursorStyle: "block" } },
      { cmd: "v2_save_draft_cursor_effects", args: { terminalId: "kitty", cursorBlink: false, cursorTrail: true } },
      { cmd: "v2_save_draft_font_spacing", args: { terminalId: "kitty", lineHeightPercent: 100, letterSpacingPx: 2 } },
      { cmd: "v2_save_draft_cursor_color", args: { terminalId: "kitty", hex: null } },
      REFRESH,
    ]);
  });

  it("sends line height null when only letter spacing is adjustable, and no spacing when neither is", async () => {
    const only = caps({ font_line_height: "unsupported" });
    const one = mountZone(FontCursorZone, design({}, only), { baseline: { ...baseline, capabilities: only } });
    fireEvent.click(screen.getByRole("button", { name: /Bereich zurücksetzen/ }));
    await settle();
    expect(fake().argsOf("v2_save_draft_font_spacing")).toEqual([{ terminalId: "kitty", lineHeightPercent: null, letterSpacingPx: 2 }]);
    expect(names()).not.toContain("v2_save_draft_cursor_color");
    one.view.unmount();
    fake().sent.length = 0;
    const neither = caps({ font_line_height: "unsupported", font_letter_spacing: "unsupported" });
    mountZone(FontCursorZone, design({}, neither), { baseline });
    fireEvent.click(screen.getByRole("button", { name: /Bereich zurücksetzen/ }));
    await settle();
    expect(names()).toEqual(["v2_save_draft_font_cursor", "v2_save_draft_cursor_effects", "v2_read_terminal_colors"]);
  });

  it("ends the reset at a failed step with the shell's error", async () => {
    fake().fail("v2_save_draft_cursor_effects", failWithText("locked"));
    const zone = mountZone(FontCursorZone, design(), { baseline });
    fireEvent.click(screen.getByRole("button", { name: /Bereich zurücksetzen/ }));
    await settle();
    expect(names()).toEqual(["v2_save_draft_font_cursor", "v2_save_draft_cursor_effects"]);
    expect((zone.onError.mock.calls[0][0] as Error).message).toBe("locked");
  });
});
