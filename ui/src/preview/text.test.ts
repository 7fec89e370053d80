import { describe, expect, it } from "vitest";
import { displayWidth, replaceAtColumn } from "./text";

describe("display width", () => {
  it.each([
    ["plain", "Kernel", 6],
    ["combining accent", "e\u0301", 1],
    ["zero-width space and variation selector", "a\u200b\ufe0fb", 2],
    ["wide letters", "日本", 4],
    ["emoji", "🙂x", 3],
    ["box characters", "╭─╮", 3],
    ["supplementary ideograph", "\u{20000}", 2],
  ])("%s", (_, text, width) => expect(displayWidth(text)).toBe(width));

  it("replaces by column, counting wide characters twice", () => {
    expect(replaceAtColumn("日本abc", 4, "X")).toBe("日本Xbc");
    expect(replaceAtColumn("ab", 5, "X")).toBe("ab");
  });
});
