import { describe, expect, it } from "vitest";
import { columnsIn, visibleRows } from "./windowing";

describe("visibleRows", () => {
  it.each([
    // top, viewport, row height, rows, overscan -> first, last
    ["list below the band", 900, 800, 100, 50, 0, { first: 0, last: 0 }],
    ["list starting in the band", 300, 800, 100, 50, 1, { first: 0, last: 6 }],
    ["scrolled into the middle", -2050, 800, 100, 50, 2, { first: 18, last: 31 }],
    ["scrolled past the end", -9000, 800, 100, 50, 2, { first: 50, last: 50 }],
    ["short list wholly in view", 0, 800, 100, 3, 2, { first: 0, last: 3 }],
    ["no rows", 0, 800, 100, 0, 2, { first: 0, last: 0 }],
    ["a row height of zero counts as one pixel", -10, 5, 0, 100, 0, { first: 10, last: 15 }],
  ])("%s", (_what, top, viewport, height, rows, overscan, expected) => {
    expect(visibleRows(top, viewport, height, rows, overscan)).toEqual(expected);
  });
});

describe("columnsIn", () => {
  it.each([
    [1000, 240, 10, 4],
    [1009, 240, 10, 4],
    [1240, 240, 10, 5],
    [100, 240, 10, 1],
    [0, 240, 10, 1],
  ])("%i px: %i px columns, %i px gaps -> %i", (width, min, gap, columns) => {
    expect(columnsIn(width, min, gap)).toBe(columns);
  });
});
