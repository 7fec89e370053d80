import { describe, expect, it } from "vitest";
import { displayWidth, replaceAtColumn, terminalWidthsFor } from "./text";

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

// Columns read back from the terminals themselves (the width probe on Debian 12), in the order
// kitty 0.26.5, alacritty 0.11, foot 1.13.1, terminator (VTE 0.70), konsole 22.12, tmux 3.3a: the
// same table as the fetch wrapper's test, so the page draws what each terminal draws.
describe("each terminal's measure is what it drew", () => {
  const terminals = ["kitty", "alacritty", "foot", "terminator", "konsole", "tmux"];
  it.each([
    ["devanagari", "\u0939\u093f\u0928\u094d\u0926\u0940", [3, 5, 5, 5, 5, 5]],
    ["tamil", "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd", [3, 4, 4, 4, 4, 4]],
    ["thai", "\u0e19\u0e49\u0e33", [2, 2, 2, 2, 2, 2]],
    ["bengali", "\u09ac\u09be\u0982\u09b2\u09be", [2, 5, 5, 5, 4, 5]],
    ["vs16_heart", "\u2764\ufe0f", [2, 1, 1, 1, 1, 1]],
    ["vs16_check", "\u2714\ufe0f", [2, 1, 1, 1, 1, 1]],
    ["vs16_sun", "\u2600\ufe0f", [2, 1, 1, 1, 1, 1]],
    ["keycap_1", "1\ufe0f\u20e3", [2, 1, 1, 1, 1, 1]],
    ["keycap_hash", "#\ufe0f\u20e3", [2, 1, 1, 1, 1, 1]],
    ["skin_tone", "\u{1f44d}\u{1f3fd}", [2, 4, 4, 4, 2, 4]],
    ["rainbow_flag", "\u{1f3f3}\ufe0f\u200d\u{1f308}", [4, 3, 3, 3, 1, 1]],
    ["zwj_family", "\u{1f468}\u200d\u{1f469}\u200d\u{1f467}", [6, 6, 6, 6, 2, 2]],
    ["flag_de", "\u{1f1e9}\u{1f1ea}", [2, 2, 2, 2, 2, 2]],
    ["cjk", "\u6f22\u5b57", [4, 4, 4, 4, 4, 4]],
    ["tab", "a\tb", [9, 9, 9, 9, 9, 9]],
    ["tab_late", "abcdefghi\tb", [17, 17, 17, 17, 17, 17]],
    ["kana", "\u30ab\u30bf\u30ab\u30ca", [8, 8, 8, 8, 8, 8]],
    ["hangul", "\ud55c\uad6d\uc5b4", [6, 6, 6, 6, 6, 6]],
    ["jamo", "\u1112\u1161\u11ab", [4, 2, 2, 2, 2, 2]],
    ["emoji", "\u{1f600}", [2, 2, 2, 2, 2, 2]],
    ["arabic_harakat", "\u0645\u064e\u0631\u0652\u062d\u064e\u0628\u064b\u0627", [5, 5, 5, 5, 5, 5]],
    ["hebrew_niqqud", "\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd", [4, 4, 4, 4, 4, 4]],
    ["combining", "e\u0301", [1, 1, 1, 1, 1, 1]],
    ["zero_width", "a\u200bb", [2, 2, 2, 2, 2, 2]],
    ["nerd_font", "\uf303", [1, 1, 1, 1, 1, 1]],
    ["vs15_emoji", "\u{1f600}\ufe0e", [1, 2, 2, 2, 2, 2]],
    ["devanagari_sign_i", "\u093f", [0, 1, 1, 1, 0, 1]],
    ["thai_sara_am", "\u0e33", [1, 1, 1, 1, 1, 1]],
    ["sinhala", "\u0dc1\u0dca\u200d\u0dbb\u0dd3", [2, 2, 2, 2, 2, 1]],
    ["myanmar", "\u1019\u103c\u1014\u103a\u1019\u102c", [3, 5, 5, 5, 5, 5]],
    ["emoji_text_default", "\u2764", [1, 1, 1, 1, 1, 1]],
    ["ri_single", "\u{1f1e9}", [2, 1, 1, 1, 2, 1]],
    ["box", "\u256d\u2500\u252c\u2500\u256e", [5, 5, 5, 5, 5, 5]],
    ["ascii", "abc", [3, 3, 3, 3, 3, 3]],
    ["bn_aa_aa", "\u0995\u09be\u09be", [1, 3, 3, 3, 2, 3]],
    ["bn_ka_anusvara", "\u0995\u0982", [1, 2, 2, 2, 2, 2]],
    ["bn_aa_anusvara", "\u0995\u09be\u0982", [1, 3, 3, 3, 2, 3]],
    ["dev_ka_visarga", "\u0915\u0903", [1, 2, 2, 2, 2, 2]],
    ["dev_aa_visarga", "\u0915\u093e\u0903", [1, 3, 3, 3, 2, 3]],
    ["ta_ko", "\u0b95\u0bca", [1, 2, 2, 2, 2, 2]],
    ["a_mc", "a\u093e", [1, 2, 2, 2, 2, 2]],
    ["a_mc_mc", "a\u093e\u093e", [1, 3, 3, 3, 2, 3]],
    ["mn_mc", "\u0915\u094d\u093e", [1, 2, 2, 2, 1, 2]],
    ["a_vs16", "a\ufe0f", [1, 1, 1, 1, 1, 1]],
    ["x_vs16", "x\ufe0f", [1, 1, 1, 1, 1, 1]],
    ["star_vs16", "\u2b50\ufe0f", [2, 2, 2, 2, 2, 2]],
    ["copyright_vs16", "\u00a9\ufe0f", [2, 1, 1, 1, 1, 1]],
    ["ri3", "\u{1f1e9}\u{1f1ea}\u{1f1eb}", [4, 3, 3, 3, 4, 3]],
    ["jamo_lone", "\u1161", [1, 0, 0, 0, 2, 0]],
    ["jamo_pair", "\u1161\u11ab", [2, 0, 0, 0, 4, 0]],
    ["a_zwj_b", "a\u200db", [2, 2, 2, 2, 2, 2]],
    ["emoji_mod_alone", "\u{1f3fd}", [0, 2, 2, 2, 2, 2]],
    ["a_mod", "a\u{1f3fd}", [1, 3, 3, 3, 3, 3]],
    ["thai_aam2", "\u0e01\u0e33", [2, 2, 2, 2, 2, 2]],
    ["mc_start", "\u093f", [0, 1, 1, 1, 0, 1]],
    ["sp_mc", " \u093f", [1, 2, 2, 2, 2, 2]],
  ] as Array<[string, string, number[]]>)("%s", (_, text, drawn) => {
    terminals.forEach((t, i) => expect([t, displayWidth(text, terminalWidthsFor(t))]).toEqual([t, drawn[i]]));
  });

  it("reaches the next tab stop from the column the text starts at", () => {
    for (const t of ["cells", "kitty", "konsole", "ghostty"] as const) {
      expect(displayWidth("\t", t, 5)).toBe(3);
      expect(displayWidth("ab\tc\t", t, 3)).toBe(13);
    }
    expect(terminalWidthsFor("xterm")).toBe("cells");
  });

  it("keeps a joined sequence in one cell group where the terminal does", () => {
    const family = "\u{1f468}\u200d\u{1f469}\u200d\u{1f467}";
    expect(replaceAtColumn(family + "ab", 2, "X", "tmux")).toBe(family + "Xb");
    expect(replaceAtColumn(family + "ab", 6, "X", "cells")).toBe(family + "Xb");
  });
});
