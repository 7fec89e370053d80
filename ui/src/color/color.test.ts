import { describe, expect, it } from "vitest";
import { record } from "../test/records";
import {
  complement,
  evaluate,
  formatColor,
  gradient,
  isLight,
  luminance,
  normalizeColor,
  parseColor,
  passes,
  ratio,
  ratioText,
  readableTextColor,
  repair,
  repairAll,
} from "./color";

const grey = (v: number) => formatColor([v, v, v]);

describe("colour text", () => {
  it.each([
    ["#fff", "#ffffff"],
    ["FFF", "#ffffff"],
    ["  #FfFfFf ", "#ffffff"],
    ["ffffff", "#ffffff"],
    ["#1a2", "#11aa22"],
    ["#ABCDEF", "#abcdef"],
  ])("%j is the colour %s", (text, out) => {
    expect(normalizeColor(text)).toBe(out);
  });

  it.each(["#ffff", "ffff", "#12345", "#1234567", "#ggg", "", "# fff", "red", null, 7])("%j is no colour", (text) => {
    expect(parseColor(text)).toBeNull();
    expect(ratio(text, "#000")).toBeNull();
    expect(repair("#000", text)).toBeNull();
    expect(repair(text, "#000")).toBeNull();
  });

  it("writes channels clamped and rounded", () => {
    expect(formatColor([-3, 127.5, 300])).toBe("#0080ff");
    expect(formatColor([0.49, 254.5, 16])).toBe("#00ff10");
  });
});

describe("ratio", () => {
  it("gives 21 for white on black and about 4.48 for grey 119 on white", () => {
    expect(ratio("#ffffff", "#000")).toBe(21);
    expect(passes(ratio("#fff", "#000"))).toBe(true);
    expect(ratio("#ffffff", grey(119))).toBeCloseTo(4.48, 2);
    expect(passes(ratio("#ffffff", grey(119)))).toBe(false);
    expect(ratio(grey(119), "#FFF")).toBe(ratio("#ffffff", grey(119)));
  });

  it("uses the linear part of the channel curve for dark channels", () => {
    // 10 / 255 lies below 0.03928, so the channel is divided by 12.92 rather than raised.
    expect(luminance("#0a0a0a")).toBeCloseTo(10 / 255 / 12.92, 12);
    expect(luminance("#0b0b0b")).toBeCloseTo(((11 / 255 + 0.055) / 1.055) ** 2.4, 12);
  });

  it.each([
    [4.49, "4,4", false],
    [4.5, "4,5", true],
    [4.56, "4,5", true],
    [4.6, "4,6", true],
    [21, "21,0", true],
    [1, "1,0", false],
    [6.999, "6,9", true],
  ])("%d is shown as %s and passes: %s", (value, text, ok) => {
    expect(ratioText(value)).toBe(text);
    expect(passes(value)).toBe(ok);
  });

  it("English uses the decimal point", () => {
    expect([ratioText(6.34, "en"), ratioText(6.34, "de")]).toEqual(["6.3", "6,3"]);
  });

  it("does not pass without a ratio", () => {
    expect(passes(null)).toBe(false);
    expect(passes(undefined)).toBe(false);
  });
});

describe("repair", () => {
  it("turns grey 119 on white into the lightest grey that reaches 7", () => {
    const fixed = repair("#ffffff", grey(119))!;
    const [r, g, b] = parseColor(fixed)!;
    expect(r === g && g === b && r < 119).toBe(true);
    expect(ratio("#ffffff", fixed)!).toBeGreaterThanOrEqual(7);
    expect(ratio("#ffffff", grey(r + 1))!).toBeLessThan(7);
  });

  it("returns a passing colour in output form, untouched", () => {
    expect(repair("#000", "#FFF")).toBe("#ffffff");
    expect(repair(" 000000", "#1A2")).toBe("#11aa22");
  });

  it("aims at 4.5 on a mid grey where neither white nor black reaches 7", () => {
    // White reaches about 4.48 and black about 4.68 on #777777: black wins, and only 4.5 is in reach.
    expect(ratio("#777777", "#fff")!).toBeLessThan(4.5);
    expect(ratio("#777777", "#000")!).toBeLessThan(7);
    const fixed = repair("#777777", "#707070")!;
    const reached = ratio("#777777", fixed)!;
    expect(reached).toBeGreaterThanOrEqual(4.5);
    expect(reached).toBeLessThan(7);
    const [r] = parseColor(fixed)!;
    expect(r).toBeLessThan(0x70);
    expect(ratio("#777777", grey(r + 1))!).toBeLessThan(4.5);
  });

  it("always reaches 4.5 on a grey, because white or black contrasts at least √21 with any colour", () => {
    // So the last step, returning pure white or black, is never reached by an 8-bit background.
    for (let v = 0; v <= 255; v++) {
      const fixed = repair(grey(v), grey(v))!;
      expect([v, passes(ratio(grey(v), fixed))]).toEqual([v, true]);
      const best = Math.max(ratio(grey(v), "#fff")!, ratio(grey(v), "#000")!);
      expect(best).toBeGreaterThanOrEqual(Math.sqrt(21) - 1e-9);
    }
  });

  it("blends towards white when white contrasts at least as much as black", () => {
    expect(repair("#000000", "#101010")).toMatch(/^#([0-9a-f]{2})\1\1$/);
    expect(parseColor(repair("#000000", "#101010")!)![0]).toBeGreaterThan(0x10);
    expect(parseColor(repair("#ffffff", "#eeeeee")!)![0]).toBeLessThan(0xee);
  });
});

describe("evaluate", () => {
  it("checks every present colour in order and reports the smallest ratio", () => {
    const design = record({
      draft_bg: "#000000",
      draft_fg: "#ffffff",
      draft_cursor_color: "#333333",
      draft_logo_color: "#808080",
      draft_sysinfo_color: "#fff",
      draft_sysinfo_value_color: "#777777",
      draft_group_box: "rounded",
      draft_group_colors: ["#ffffff", "", "#222222"],
      draft_accent: "#ffffff",
      draft_separator: "none",
      draft_segments: ["user", "dir"],
      draft_seg_colors: { user: "#ffffff", dir: "#111111", git: "#000000" },
    });
    const results = evaluate(design);
    expect(results.map((r) => [r.id, r.passes])).toEqual([
      ["text", true],
      ["cursor", false],
      ["logo", true],
      ["sysinfoKeys", true],
      ["sysinfoValues", true],
      ["frame", false],
      ["accent", true],
      ["segments", false],
    ]);
    expect(results.find((r) => r.id === "frame")!.ratio).toBe(ratio("#000", "#222222"));
    expect(results.find((r) => r.id === "segments")!.ratio).toBe(ratio("#000", "#111111"));
  });

  it.each([
    ["no cursor colour", { draft_cursor_color: null }, "cursor"],
    ["logo hidden", { draft_show_logo: false }, "logo"],
    ["image logo", { draft_logo_style: "image" }, "logo"],
    ["system information hidden", { draft_show_sysinfo: false }, "sysinfoKeys"],
    ["system information hidden", { draft_show_sysinfo: false }, "frame"],
    ["no value colour", { draft_sysinfo_value_color: null }, "sysinfoValues"],
    ["no box", { draft_group_box: "none" }, "frame"],
    ["no group colours", { draft_group_colors: ["", ""] }, "frame"],
    ["rounded separator", { draft_separator: "rounded" }, "segments"],
    ["colours only of hidden segments", { draft_segments: ["user"], draft_seg_colors: { dir: "#111111" } }, "segments"],
    ["a four-digit cursor colour", { draft_cursor_color: "#ffff" }, "cursor"],
  ])("drops the check with %s", (_, changes, id) => {
    const base = {
      draft_cursor_color: "#444444",
      draft_sysinfo_value_color: "#444444",
      draft_group_box: "double",
      draft_group_colors: ["#444444"],
      draft_separator: "none",
      draft_seg_colors: { dir: "#444444" },
    };
    expect(evaluate(record(base)).map((r) => r.id)).toContain(id);
    expect(evaluate(record({ ...base, ...changes })).map((r) => r.id)).not.toContain(id);
  });

  it("leaves out colours that are no colour and reports nothing without a background", () => {
    const design = record({ draft_group_box: "square", draft_group_colors: ["#abcd", "#ffffff"], draft_bg: "#000" });
    expect(evaluate(design).find((r) => r.id === "frame")!.ratio).toBe(21);
    expect(evaluate(record({ draft_bg: "#12" }))).toEqual([]);
  });
});

describe("repairAll", () => {
  it("repairs only failing colours and keeps every other entry", () => {
    const design = record({
      draft_bg: "#ffffff",
      draft_fg: "#eeeeee",
      draft_cursor_color: "#000000",
      draft_accent: "#ffff00",
      draft_logo_color: "#bbbbbb",
      draft_sysinfo_color: "#000",
      draft_group_box: "rounded",
      draft_group_colors: ["#000000", "#dddddd", "", "#abcd"],
      draft_separator: "none",
      draft_segments: ["user", "dir"],
      draft_seg_colors: { user: "#cccccc", dir: "#111111", git: "#eeeeee" },
    });
    const update = repairAll(design);
    expect(Object.keys(update).sort()).toEqual(["accent", "fg", "groupColors", "logoColor", "segColors"]);
    expect(update.fg).toBe(repair("#fff", "#eeeeee"));
    expect(update.accent).toBe(repair("#fff", "#ffff00"));
    expect(update.logoColor).toBe(repair("#fff", "#bbbbbb"));
    expect(update.groupColors).toEqual(["#000000", repair("#fff", "#dddddd"), "", "#abcd"]);
    expect(update.segColors).toEqual({ user: repair("#fff", "#cccccc"), dir: "#111111", git: "#eeeeee" });
    const after = { ...design, ...update };
    expect(evaluate(after).every((r) => r.passes)).toBe(true);
  });

  it("leaves a passing design as it is", () => {
    expect(repairAll(record({ draft_bg: "#000", draft_fg: "#fff", draft_accent: "#fff", draft_sysinfo_color: "#fff", draft_logo_color: "#fff", draft_seg_colors: {} }))).toEqual({});
  });
});

describe("tones", () => {
  it.each([
    ["#ffffff", true],
    ["#000000", false],
    ["#767676", true],
    ["#757575", false],
    ["nope", false],
  ])("%s is light: %s", (colour, light) => {
    expect(isLight(colour)).toBe(light);
  });

  it.each([
    ["#ffffff", "#11141a"],
    ["#969696", "#eeeeee"],
    ["#979797", "#11141a"],
    ["#000000", "#eeeeee"],
    ["fff", "#eeeeee"],
    ["ffffff", "#eeeeee"],
    ["#FFFFFF", "#11141a"],
  ])("text on %s is %s", (background, text) => {
    expect(readableTextColor(background)).toBe(text);
  });

  it.each([
    ["#000000", "#ffffff"],
    ["#56B6C2", "#a9493d"],
    ["#fff", "#56b6c2"],
    ["", "#56b6c2"],
  ])("complement of %s is %s", (colour, out) => {
    expect(complement(colour)).toBe(out);
  });
});

describe("gradient", () => {
  it("spreads 12 lines over 9 colours, the first two lines sharing the first", () => {
    const lines = gradient(12, "#000000", "#ffffff");
    expect(lines).toHaveLength(12);
    expect(new Set(lines).size).toBe(9);
    expect(lines[0]).toBe("#000000");
    expect(lines[1]).toBe("#000000");
    expect(lines[11]).toBe("#ffffff");
    expect(lines[2]).toBe(formatColor([255 / 8, 255 / 8, 255 / 8]));
  });

  it.each([
    ["no end colour", 5, "#112233", null],
    ["one line", 1, "#112233", "#ffffff"],
    ["a three-digit start", 4, "#123", "#ffffff"],
    ["a three-digit end", 4, "#112233", "#fff"],
  ])("gives every line `from` with %s", (_, n, from, to) => {
    expect(gradient(n, from, to)).toEqual(Array.from({ length: n }, () => from));
  });

  it("gives no lines for zero lines", () => {
    expect(gradient(0, "#112233", "#ffffff")).toEqual([]);
  });
});
