import { describe, expect, it } from "vitest";
import {
  clampRange,
  colorSuggestions,
  dropMark,
  dropSource,
  groupFocusTarget,
  normalizeColorText,
  parseRangeText,
  readZoneImportResult,
} from "./rules";

describe("colour texts", () => {
  it.each([
    ["ABCDEF", "#abcdef"],
    ["#ABCDEF", "#abcdef"],
    ["  #a1B2c3 ", "#a1b2c3"],
    ["a1b2c3", "#a1b2c3"],
    ["#abc", null],
    ["abc", null],
    ["#abcdef0", null],
    ["#12345g", null],
    ["##abcdef", null],
    ["", null],
    ["red", null],
  ])("%j → %j", (text, colour) => {
    expect(normalizeColorText(text)).toBe(colour);
  });

  it.each([
    ["two spellings of white, an empty text and a name", ["#FFFFFF", "#ffffff", "", "red"], ["#FFFFFF", "#ffffff"]],
    ["nine distinct colours", ["#000001", "#000002", "#000003", "#000004", "#000005", "#000006", "#000007", "#000008", "#000009"], ["#000001", "#000002", "#000003", "#000004", "#000005", "#000006", "#000007", "#000008"]],
    ["exact repeats count once, in first place", ["#111111", "#222222", "#111111"], ["#111111", "#222222"]],
    ["no '#', three digits or no text", ["ffffff", "#fff", 7, null, " #123456"], []],
    ["repeats do not use up the eight places", ["#000001", "#000001", "#000002", "#000003", "#000004", "#000005", "#000006", "#000007", "#000008", "#000009"], ["#000001", "#000002", "#000003", "#000004", "#000005", "#000006", "#000007", "#000008"]],
  ])("suggestions: %s", (_name, given, swatches) => {
    expect(colorSuggestions(given as unknown[])).toEqual(swatches);
  });
});

describe("range values", () => {
  it.each([
    [30, 0, 60, 30],
    [-4, 0, 60, 0],
    [900, 0, 3600, 900],
    [5000, 0, 3600, 3600],
    [Number.NaN, 8, 72, 8],
    [Number.POSITIVE_INFINITY, 8, 72, 8],
    ["12", 8, 72, 8],
    [null, -2, 6, -2],
  ])("%j in %d..%d → %d", (value, min, max, held) => {
    expect(clampRange(value, min, max)).toBe(held);
  });

  it.each([
    ["900", 900],
    [" 12.5 ", 12.5],
    ["-3", -3],
    [".5", 0.5],
    ["1e2", 100],
    ["", null],
    ["   ", null],
    ["abc", null],
    ["1,5", null],
    ["0x10", null],
    ["12px", null],
    ["-", null],
  ])("typed %j → %j", (text, value) => {
    expect(parseRangeText(text)).toBe(value);
  });
});

describe("sorting by drag", () => {
  it.each([
    [0, 2, "after"],
    [3, 1, "before"],
    [null, 1, "before"],
    [2, 2, null],
  ] as const)("a row from %j over row %d is marked %j", (source, target, mark) => {
    expect(dropMark(source, target)).toBe(mark);
  });

  it.each([
    ["remembered source", 0, "", 2, 0],
    ["carried index when nothing is remembered", null, "1", 3, 1],
    ["remembered wins over carried", 2, "0", 3, 2],
    ["drop on itself", 2, "", 2, null],
    ["carried index equals the target", null, "3", 3, null],
    ["outside the list", null, "7", 0, null],
    ["no index carried", null, "", 0, null],
    ["carried text is no integer", null, "1.5", 0, null],
    ["carried text is a negative number", null, "-1", 0, null],
  ])("%s", (_name, remembered, carried, target, source) => {
    expect(dropSource(remembered, carried, target, 5)).toBe(source);
  });
});

describe("group keys", () => {
  it.each([
    ["ArrowRight", 0, 1],
    ["ArrowDown", 2, 0],
    ["ArrowLeft", 0, 2],
    ["ArrowUp", 1, 0],
    ["Home", 2, 0],
    ["End", 0, 2],
    ["Enter", 0, null],
    ["a", 1, null],
  ])("%s from %d of three → %j", (key, current, target) => {
    expect(groupFocusTarget(key, current, 3)).toBe(target);
  });
});

describe("zone import result", () => {
  it.each([
    ["whole", { taken: ["a", "b"], simplified: ["c"], left_out: [] }, { taken: ["a", "b"], simplified: ["c"], left_out: [] }],
    ["members of the wrong type", { taken: "a", simplified: [1, "s"], left_out: null }, { taken: [], simplified: ["s"], left_out: [] }],
    ["no object", "done", { taken: [], simplified: [], left_out: [] }],
  ])("%s", (_name, reply, result) => {
    expect(readZoneImportResult(reply)).toEqual(result);
  });
});
