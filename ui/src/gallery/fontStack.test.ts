import { describe, expect, it } from "vitest";
import { drawableFonts, fontFamilies } from "./fontStack";

describe("fontFamilies", () => {
  it("splits a CSS list and drops quotes and blanks", () => {
    expect(fontFamilies(`'Fira Code', "JetBrains Mono",  monospace , ,`)).toEqual(["Fira Code", "JetBrains Mono", "monospace"]);
    expect(fontFamilies(`"Odd, Name", x`)).toEqual(["Odd, Name", "x"]);
    expect(fontFamilies("")).toEqual([]);
  });
});

describe("drawableFonts", () => {
  it.each([
    ["an installed family keeps the card's look", "'Fira Code', monospace", ["fira code", "DejaVu Sans Mono"], `"Fira Code", "JetBrains Mono Variable"`],
    ["families not installed are not named", "'IBM Plex Mono', 'Fira Code', monospace", ["DejaVu Sans Mono"], `"JetBrains Mono Variable"`],
    ["before the list is known only the bundled face", "'DejaVu Sans Mono'", null, `"JetBrains Mono Variable"`],
    ["no font at all", null, ["DejaVu Sans Mono"], `"JetBrains Mono Variable"`],
    ["several installed, in the card's order, once each", "B, A, b", ["A", "B"], `"B", "A", "JetBrains Mono Variable"`],
    ["the bundled face is not named twice", "'JetBrains Mono Variable'", ["JetBrains Mono Variable"], `"JetBrains Mono Variable"`],
  ])("%s", (_what, wanted, installed, expected) => {
    expect(drawableFonts(wanted, installed)).toBe(expected);
  });
});
