import { describe, expect, it } from "vitest";
import { displayWidth, replaceAtColumn } from "./text";

describe("display width", () => {
  // The same rows as the fetch wrapper's table test: widths as terminals draw them.
  it.each([
    ["plain", "Kernel", 6],
    ["high voltage", "\u26a1", 2],
    ["check mark button", "\u2705", 2],
    ["star", "\u2b50", 2],
    ["hot beverage", "\u2615", 2],
    ["watch", "\u231a", 2],
    ["green circle", "\u{1f7e2}", 2],
    ["mahjong tile", "\u{1f004}", 2],
    ["desktop computer, text by default", "\u{1f5a5}", 1],
    ["thermometer, text by default", "\u{1f321}", 1],
    ["joystick, text by default", "\u{1f579}", 1],
    ["desktop computer with VS16", "\u{1f5a5}\ufe0f", 2],
    ["thermometer with VS16", "\u{1f321}\ufe0f", 2],
    ["joystick with VS16", "\u{1f579}\ufe0f", 2],
    ["watch with VS15", "\u231a\ufe0e", 1],
    ["red heart with VS16", "\u2764\ufe0f", 2],
    ["keycap one", "1\ufe0f\u20e3", 2],
    ["technologist (ZWJ sequence)", "\u{1f468}\u200d\u{1f4bb}", 2],
    ["thumbs up with skin tone", "\u{1f44d}\u{1f3fd}", 2],
    ["flag of Germany", "\u{1f1e9}\u{1f1ea}", 2],
    ["two flags", "\u{1f1e9}\u{1f1ea}\u{1f1ef}\u{1f1f5}", 4],
    ["combining accent", "e\u0301", 1],
    ["zero-width space", "a\u200bb", 2],
    ["CJK title", "\u7cfb\u7edf", 4],
    ["Hangul jamo L V T", "\u1112\u1161\u11ab", 2],
    ["fullwidth A", "\uff21", 2],
    ["box characters", "╭─╮", 3],
    ["supplementary ideograph", "\u{20000}", 2],
  ])("%s", (_, text, width) => expect(displayWidth(text)).toBe(width));

  it("replaces by column, counting wide characters twice and clusters whole", () => {
    expect(replaceAtColumn("日本abc", 4, "X")).toBe("日本Xbc");
    expect(replaceAtColumn("\u{1f468}\u200d\u{1f4bb}ab", 2, "X")).toBe("\u{1f468}\u200d\u{1f4bb}Xb");
    expect(replaceAtColumn("ab", 5, "X")).toBe("ab");
  });
});
