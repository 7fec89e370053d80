import { describe, expect, it } from "vitest";
import { fullView } from "../test/records";
import {
  backgroundImageOptionPossible,
  backgroundImagePossible,
  buildWorkingDesign,
  letterSpacingAdjustable,
  lineHeightAdjustable,
  type WorkingDesign,
} from "./record";

const build = (view: Record<string, unknown>, caps: unknown = {}) =>
  buildWorkingDesign(view, caps, { id: "d1", name: "Nacht" });
const IMG = { path: "/p/a.png", fit: "cover", visibility: 0.5, position: "center", linear: true, tint_gaps: false, flip: "none" };

// [rule, view, field, expected]
const rows: Array<[string, Record<string, unknown>, keyof WorkingDesign, unknown]> = [
  ["terminal name from the id", { terminal_id: "KITTY" }, "terminal", "Kitty"],
  ["terminal id lower-cased", { terminal_id: "KITTY" }, "terminalId", "kitty"],
  ["draft before live", { draft_bg: "#000001", live_bg: "#000002" }, "bg", "#000001"],
  ["live when the draft is null", { draft_bg: null, live_bg: "#000002" }, "bg", "#000002"],
  ["default bg", {}, "bg", "#11141a"],
  ["default fg", {}, "fg", "#e5e9f0"],
  ["default accent", {}, "accent", "#d97736"],
  ["wrong type falls back", { draft_bg: 5, live_bg: ["x"] }, "bg", "#11141a"],
  ["logo colour defaults to the accent", { live_accent: "#123456" }, "logoColor", "#123456"],
  ["logo colour not own", { live_accent: "#123456" }, "logoColorOwn", false],
  ["logo colour own", { live_logo_color: "#abcdef" }, "logoColorOwn", true],
  ["sysinfo colour not own", {}, "sysinfoColorOwn", false],
  ["sysinfo colour defaults to accent", { draft_accent: "#111111" }, "sysinfoColor", "#111111"],
  ["gradient end from the draft when its logo is touched", { draft_logo_style: "custom", draft_logo_color: null, live_logo_gradient_to: "#ffffff" }, "logoGradientTo", null],
  ["gradient end from the draft value", { draft_logo_style: "custom", draft_logo_gradient_to: "#000000", live_logo_gradient_to: "#ffffff" }, "logoGradientTo", "#000000"],
  ["gradient end from live otherwise", { live_logo_gradient_to: "#ffffff" }, "logoGradientTo", "#ffffff"],
  ["empty draft seg colours take live", { draft_seg_colors: {}, live_seg_colors: { dir: "#111111", git: "#222222" } }, "segColors", { dir: "#111111", git: "#222222" }],
  ["one draft seg colour takes only the draft", { draft_seg_colors: { dir: "#333333" }, live_seg_colors: { git: "#222222" } }, "segColors", { dir: "#333333" }],
  ["maps keep string values only", { draft_seg_colors: { dir: "#333333", git: 4, x: null }, live_seg_colors: {} }, "segColors", { dir: "#333333" }],
  ["default segments", {}, "segments", ["user", "dir", "git"]],
  ["lists drop non-strings", { draft_segments: ["dir", 3, "git"] }, "segments", ["dir", "git"]],
  ["font list strips quoting characters", { draft_font_family: "Fira'\"\\;{} Code" }, "font", "'Fira Code', var(--zw-symbol-font, ui-monospace), ui-monospace, monospace"],
  ["default font", {}, "fontFamily", "JetBrains Mono"],
  ["default size", {}, "fontSize", 14],
  ["non-finite size falls back", { draft_font_size: Number.NaN, live_font_size: 11 }, "fontSize", 11],
  ["default cursor", {}, "cursorStyle", "block"],
  ["the palette's cursor, the colour written without an own one", { draft_palette_cursor: "#dce3ec" }, "paletteCursor", "#dce3ec"],
  ["default line height", {}, "lineHeightPercent", 100],
  ["default letter spacing", {}, "letterSpacingPx", 0],
  ["blink default true", {}, "cursorBlink", true],
  ["logo letter style from draft only", { live_logo_letter_style: "thin" }, "logoLetterStyle", "block"],
  ["distro from the draft when its style is set", { draft_logo_style: "distro", live_logo_distro: "debian" }, "logoDistro", null],
  ["distro from live otherwise", { live_logo_distro: "debian" }, "logoDistro", "debian"],
  ["line colours null when empty", { draft_logo_line_colors: [] }, "logoLineColors", null],
  ["line colours copied", { draft_logo_line_colors: ["#111111"] }, "logoLineColors", ["#111111"]],
  ["no logo width while the file sets none", {}, "logoWidth", null],
  ["logo width from live", { live_logo_width: 40 }, "logoWidth", 40],
  ["default separator", {}, "sysinfoSeparator", ": "],
  ["separator not own", {}, "sysinfoSeparatorOwn", false],
  ["separator own", { live_sysinfo_separator: " > " }, "sysinfoSeparatorOwn", true],
  ["empty draft item colours take live", { draft_item_key_colors: {}, live_item_key_colors: { cpu: "#111111" } }, "itemKeyColors", { cpu: "#111111" }],
  ["item icons from draft only", { live_item_icons: { cpu: "x" } }, "itemIcons", {}],
  ["default group box", {}, "groupBox", "none"],
  ["default opacity", {}, "opacity", 1],
  ["prompt details from draft_prompt", { draft_prompt: { two_line: true, symbol: "»", rules: [{ module: "username", show: "always", min_seconds: null }], segment_symbols: { git: "g", x: 1 } } }, "segmentSymbols", { git: "g" }],
  ["prompt rules keep their objects", { draft_prompt: { rules: [{ module: "username", show: "always", min_seconds: null }, "x", 3] } }, "promptRules", [{ module: "username", show: "always", min_seconds: null }]],
  ["prompt rules default", { draft_prompt: { rules: {} } }, "promptRules", []],
  ["prompt symbol default", { draft_prompt: "bad" }, "promptSymbol", null],
  ["animation defaults", { draft_animation: null }, "animation", { kind: "none", speed: 1, repetitions: 1, transition: "direct", show_sysinfo: false, play_at_start: false, sysinfo_runs_at_start: false, live_on: false, dirty: false, notice: null }],
  ["right prompt only known choices", { draft_right_prompt: "battery" }, "rightPrompt", null],
  ["right prompt known", { live_right_prompt: "cmd_duration" }, "rightPrompt", "cmd_duration"],
  ["cleared draft image hides live", { draft_background_image_cleared: true, live_background_image: IMG }, "backgroundImage", null],
  ["image without a path is none", { draft_background_image: { ...IMG, path: null } }, "backgroundImage", null],
  ["image read with tintGaps", { live_background_image: IMG }, "backgroundImage", { path: "/p/a.png", fit: "cover", visibility: 0.5, position: "center", linear: true, tintGaps: false, flip: "none" }],
  ["bar mode not own", {}, "barModeOwn", false],
  ["default bar mode", {}, "barMode", "number"],
  ["bar style members", { live_bar_style: { elapsed: "=", width: 10 } }, "barStyle", { elapsed: "=", total: null, width: 10, border_left: null, border_right: null, color_elapsed: null, color_total: null, color_border: null }],
  ["extras keep set members", { live_ff_extras: { logo_position: "top", size_ndigits: "2", disk_health: true } }, "ffExtras", { logo_position: "top", disk_health: true }],
  ["extras draft before live", { draft_ff_extras: { logo_spin: true }, live_ff_extras: { logo_position: "top" } }, "ffExtras", { logo_spin: true }],
  ["default demo command", {}, "demoCmd", "fastfetch"],
  ["data urls always empty", { draft_logo_image_path: "/a.png" }, "logoImageDataUrl", null],
];

describe("working design record", () => {
  it.each(rows)("%s", (_rule, view, field, expected) => {
    expect(build(view)[field]).toEqual(expected);
  });

  it.each([42, "x", { a: 1 }, [1, "a"], true, null])("falls back when every member is %j", (odd) => {
    const view = Object.fromEntries(Object.keys(fullView()).map((k) => [k, odd]));
    const r = build(view, odd);
    expect([typeof r.bg, typeof r.fontSize, typeof r.blur, typeof r.animation.kind, typeof r.terminal]).toEqual([
      "string",
      "number",
      "boolean",
      "string",
      "string",
    ]);
    for (const list of [r.segments, r.ansi, r.groupTitles, r.promptOrder]) expect(list.every((x) => typeof x === "string")).toBe(true);
    for (const map of [r.segColors, r.itemLabels, r.itemIcons, r.segBackgrounds]) {
      for (const v of Object.values(map)) expect(typeof v).toBe("string");
    }
  });

  it("never throws on a view that is not an object", () => {
    for (const view of [null, undefined, 3, "x", []]) expect(buildWorkingDesign(view, null, { id: "", name: "" }).bg).toBe("#11141a");
  });

  it.each([
    [{}, false, false, false, false],
    [{ font_line_height: { status: "supported" }, font_letter_spacing: { status: "unsupported" } }, true, false, false, false],
    [{ background_image: { status: "partial" }, background_image_fit: { status: "supported", reason: null } }, false, false, true, true],
  ])("capability questions %#", (caps, lh, ls, bg, fit) => {
    const r = build({}, caps);
    expect([
      lineHeightAdjustable(r.capabilities),
      letterSpacingAdjustable(r.capabilities),
      backgroundImagePossible(r.capabilities),
      backgroundImageOptionPossible(r.capabilities, "fit"),
    ]).toEqual([lh, ls, bg, fit]);
  });
});
