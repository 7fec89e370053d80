import { describe, expect, it } from "vitest";
import { formatColor, type Rgb } from "../../color";
import { blockPixelHeight, imageToBlocks, reduceLineColors, type BlockOptions, type BlockStyle, type PixelBuffer } from "./blocks";

type Rgba = [number, number, number, number];
const CLEAR: Rgba = [0, 0, 0, 0];

/** A buffer whose pixel at x, y is `at(x, y)`. */
function buffer(width: number, height: number, at: (x: number, y: number) => Rgba): PixelBuffer {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set(at(x, y), (y * width + x) * 4);
  return { width, height, data };
}
/** One pixel row per given row; each row's pixels as listed. */
const rowsOf = (rows: Rgba[][]) => buffer(Math.max(...rows.map((r) => r.length)), rows.length, (x, y) => rows[y][x] ?? CLEAR);
const solid = (width: number, height: number, rgba: Rgba) => buffer(width, height, () => rgba);
const grey = (v: number, a = 255): Rgba => [v, v, v, a];
const hex = (colours: readonly Rgb[]) => colours.map(formatColor);

describe("blockPixelHeight", () => {
  it.each([
    ["300 × 100 at 30 columns", 300, 100, 30, "blocks", 5],
    ["the same in half blocks", 300, 100, 30, "halfblocks", 10],
    ["10 × 1000 is capped at 40 rows", 10, 1000, 30, "blocks", 40],
    ["and at 80 pixel rows in half blocks", 10, 1000, 30, "halfblocks", 80],
    ["a wide strip still gets 4", 1000, 10, 30, "ascii", 4],
    ["4.5 rounds up", 60, 18, 30, "solid", 5],
    ["5.625 rounds to 6", 40, 15, 30, "blocks", 6],
    ["an odd half-block height is lowered", 30, 11, 30, "halfblocks", 10],
    ["no width: not finite, the cap", 0, 100, 30, "blocks", 40],
    ["no size at all: the half-block cap", 0, 0, 30, "halfblocks", 80],
  ] as const)("%s", (_name, width, height, columns, style: BlockStyle, expected) => {
    expect(blockPixelHeight(width, height, columns, style)).toBe(expected);
  });
});

describe("imageToBlocks", () => {
  it("a fully transparent picture is one space in the default colour", () => {
    for (const style of ["solid", "blocks", "halfblocks", "ascii"] as const) {
      const result = imageToBlocks(solid(30, 10, [200, 10, 10, 29]), { style });
      expect([result.lines, hex(result.lineColors), result.width, result.height, result.distinctColors]).toEqual([
        [" "],
        ["#388bfd"],
        1,
        1,
        1,
      ]);
    }
  });

  it("a 30 × 5 buffer gives 30 × 5 characters, a 30 × 10 one in half blocks too", () => {
    const blocks = imageToBlocks(solid(30, 5, [48, 128, 255, 255]), { style: "blocks" });
    expect([blocks.width, blocks.height, blocks.lines[0]]).toEqual([30, 5, "▒".repeat(30)]);
    const half = imageToBlocks(solid(30, 10, [48, 128, 255, 255]), { style: "halfblocks" });
    expect([half.width, half.height, half.lines[4], hex(half.lineColors)]).toEqual([30, 5, "█".repeat(30), Array(5).fill("#3080ff")]);
  });

  it.each([
    ["solid draws every opaque pixel", "solid", false, [grey(0), CLEAR, grey(255)], "█ █"],
    ["shade steps by luminance", "blocks", false, [grey(205), grey(200), grey(150), grey(100), grey(52), grey(50), grey(255)], "█▓▒░░ █"],
    ["ascii: bright pixels densest", "ascii", false, [grey(0), grey(128), grey(255)], " +@"],
    ["inverted ascii draws dark pixels with @", "ascii", true, [grey(0), grey(128), grey(255)], "@+"],
    ["alpha 29 is transparent, 30 is not", "solid", false, [grey(9, 29), grey(9, 30)], " █"],
  ] as const)("%s", (_name, style: BlockStyle, invert, row, expected) => {
    expect(imageToBlocks(rowsOf([[...row]]), { style, invert }).lines).toEqual([expected]);
  });

  it("half blocks pair the pixel rows: upper, lower, both, neither; an odd last row is dropped", () => {
    const red: Rgba = [200, 0, 0, 255];
    const blue: Rgba = [0, 0, 100, 255];
    const result = imageToBlocks(
      rowsOf([
        [red, red, CLEAR, CLEAR],
        [blue, CLEAR, blue, CLEAR],
        [red, red, red, red],
      ]),
      { style: "halfblocks" },
    );
    expect(result.lines).toEqual(["█▀▄"]);
    // Two red and two blue pixels counted: the average of all four.
    expect(hex(result.lineColors)).toEqual(["#640032"]);
  });

  it("rows keep their average colour, inherit the previous one when empty, and blank edges go", () => {
    const result = imageToBlocks(
      rowsOf([
        [CLEAR, CLEAR],
        [[255, 255, 200, 255], [255, 245, 200, 255], CLEAR],
        [CLEAR, CLEAR, CLEAR],
        [grey(10), grey(20)],
        [CLEAR, [200, 255, 255, 255]],
        [CLEAR],
      ]),
      { style: "blocks" },
    );
    expect(result.lines).toEqual(["██", " ", " ", " █"]);
    // The empty row takes its neighbour's colour; the dark row's pixels count though they draw spaces.
    expect(hex(result.lineColors)).toEqual(["#fffac8", "#fffac8", "#0f0f0f", "#c8ffff"]);
    expect([result.width, result.height, result.distinctColors]).toEqual([2, 4, 3]);
  });

  it("width counts code points of the longest line; trailing spaces go", () => {
    const result = imageToBlocks(rowsOf([[grey(255), CLEAR, CLEAR], [grey(255), grey(255), grey(255)]]), { style: "solid" });
    expect([result.lines, result.width]).toEqual([["█", "███"], 3]);
  });

  it("reading past a short buffer gives transparent black", () => {
    const result = imageToBlocks({ width: 3, height: 1, data: [255, 255, 255, 255] }, { style: "solid" });
    expect(result.lines).toEqual(["█"]);
  });

  it.each([
    ["contrast 0 leaves every channel", { contrast: 0 }, [1, 2, 250], "#0102fa"],
    ["brightness 50 adds 127.5 before rounding", { brightness: 50 }, [0, 10, 100], "#808ae4"],
    ["brightness -50 clamps at 0", { brightness: -50 }, [100, 200, 255], "#004980"],
    ["contrast 60 spreads around 128", { contrast: 60 }, [50, 128, 200], "#0380f4"],
    ["brightness before contrast", { brightness: 10, contrast: -60 }, [0, 128, 255], "#4090df"],
  ] as const)("%s", (_name, options: BlockOptions, rgb, expected) => {
    const result = imageToBlocks(solid(1, 1, [rgb[0], rgb[1], rgb[2], 255]), { style: "solid", ...options });
    expect(hex(result.lineColors)).toEqual([expected]);
  });

  it("with colour bands off there are no colours", () => {
    const result = imageToBlocks(solid(4, 3, [10, 200, 10, 255]), { style: "solid", colorBands: false });
    expect([result.lineColors, result.distinctColors, result.height]).toEqual([[], 0, 3]);
  });

  it("twelve rows in twelve colours end in nine, the closest groups merged first", () => {
    // Nine far-apart colours, and three close to three of them at distances 1, 4 and 9.
    const anchors: Rgb[] = [
      [0, 0, 0],
      [250, 0, 0],
      [0, 250, 0],
      [0, 0, 250],
      [250, 250, 0],
      [0, 250, 250],
      [250, 0, 250],
      [250, 250, 250],
      [120, 120, 120],
    ];
    const close: Rgb[] = [
      [3, 0, 0], // 9 from black
      [120, 121, 120], // 1 from grey
      [248, 0, 0], // 4 from red
    ];
    const rows = [...anchors, ...close].map((c) => [[c[0], c[1], c[2], 255] as Rgba]);
    const result = imageToBlocks(rowsOf(rows), { style: "solid", maxColorSlots: 9 });
    expect(result.distinctColors).toBe(9);
    expect(hex(result.lineColors)).toEqual([...hex(anchors), "#000000", "#787878", "#fa0000"]);
    // With eleven slots only the closest pair (distance 1) is merged.
    const eleven = reduceLineColors([...anchors, ...close], 11);
    expect(hex(eleven).slice(9)).toEqual(["#030000", "#787878", "#f80000"]);
  });
});

describe("reduceLineColors", () => {
  const a: Rgb = [10, 0, 0];
  const b: Rgb = [11, 0, 0];
  const c: Rgb = [20, 0, 0];
  it.each([
    ["an empty list", [], 3, []],
    ["no more groups than slots: unchanged", [a, b, a], 2, [a, b, a]],
    ["fewer than one slot counts as one", [a, b, c], 0, [a, a, a]],
    ["the group with more members survives", [a, b, b], 1, [b, b, b]],
    ["equal distances: the first pair found", [[0, 0, 0], [10, 0, 0], [20, 0, 0]] as Rgb[], 2, [[0, 0, 0], [0, 0, 0], [20, 0, 0]]],
    // a takes b (equal counts, a first); then c, with more members, takes a and what a took.
    ["a group merged away moves on with its survivor", [a, b, c, c, c], 1, [c, c, c, c, c]],
  ] as const)("%s", (_name, colours: readonly Rgb[], slots, expected) => {
    expect(reduceLineColors(colours, slots)).toEqual(expected);
  });
});
