// Turning a small picture into character art: rows of block, shade, half-block or ASCII
// characters with one colour per row, the colours reduced to a few slots.
import type { Rgb } from "../../color";

export type BlockStyle = "solid" | "blocks" | "halfblocks" | "ascii";

export const BLOCK_STYLES: readonly BlockStyle[] = ["solid", "blocks", "halfblocks", "ascii"];

/** RGBA bytes row by row, four a pixel. */
export interface PixelBuffer {
  width: number;
  height: number;
  data: ArrayLike<number>;
}

export interface BlockOptions {
  style?: BlockStyle;
  contrast?: number;
  brightness?: number;
  invert?: boolean;
  colorBands?: boolean;
  maxColorSlots?: number;
  transparentThreshold?: number;
}

export interface BlockResult {
  lines: string[];
  /** One colour per line, or empty when colour bands are off. */
  lineColors: Rgb[];
  width: number;
  height: number;
  distinctColors: number;
}

export const DEFAULT_LINE_COLOR: Rgb = [56, 139, 253];
export const ASCII_RAMP = "@%#*+=-:. ";
export const MAX_PICTURE_PIXELS = 40_000_000;
export const MAX_IMAGE_BYTES = 10_485_760;
export const MAX_TEXT_ROWS = 40;
export const MIN_COLUMNS = 18;
export const MAX_COLUMNS = 48;
export const DEFAULT_COLUMNS = 30;
export const DEFAULT_COLOR_SLOTS = 9;

const SHADES: ReadonlyArray<readonly [number, string]> = [
  [204, "█"],
  [153, "▓"],
  [102, "▒"],
  [51, "░"],
];

/** The pixel height a picture is scaled to before converting; a character cell is about twice as high as wide. */
export function blockPixelHeight(width: number, height: number, columns: number, style: BlockStyle): number {
  const half = style === "halfblocks";
  const factor = half ? 1 : 0.5;
  const cap = half ? MAX_TEXT_ROWS * 2 : MAX_TEXT_ROWS;
  let rows = Math.max(4, Math.round((height / width) * columns * factor));
  if (!Number.isFinite(rows)) rows = cap;
  rows = Math.min(rows, cap);
  return half && rows % 2 === 1 ? rows - 1 : rows;
}

const clampChannel = (v: number) => Math.min(255, Math.max(0, Math.round(v)));

type Pixel = [number, number, number, number];

/** Reads one pixel with brightness and contrast applied; outside the buffer is transparent black. */
function pixelReader(buffer: PixelBuffer, contrast: number, brightness: number): (x: number, y: number) => Pixel {
  const add = (brightness * 255) / 100;
  const factor = contrast === 0 ? 1 : (259 * (contrast + 255)) / (255 * (259 - contrast));
  const adjust = (c: number) => {
    let v = c + add;
    if (contrast !== 0) v = factor * (v - 128) + 128;
    return clampChannel(v);
  };
  return (x, y) => {
    if (x < 0 || y < 0 || x >= buffer.width || y >= buffer.height) return [0, 0, 0, 0];
    const at = (y * buffer.width + x) * 4;
    const d = buffer.data;
    return [adjust(d[at] ?? 0), adjust(d[at + 1] ?? 0), adjust(d[at + 2] ?? 0), d[at + 3] ?? 0];
  };
}

class ColourSum {
  private r = 0;
  private g = 0;
  private b = 0;
  private n = 0;
  add(p: Pixel): void {
    this.r += p[0];
    this.g += p[1];
    this.b += p[2];
    this.n += 1;
  }
  average(): Rgb | null {
    if (this.n === 0) return null;
    return [Math.round(this.r / this.n), Math.round(this.g / this.n), Math.round(this.b / this.n)];
  }
}

function cellCharacter(style: BlockStyle, lum: number): string {
  if (style === "solid") return "█";
  if (style === "ascii") {
    const index = Math.min(9, Math.max(0, Math.floor(((255 - lum) / 255) * 9)));
    return ASCII_RAMP[index];
  }
  for (const [floor, ch] of SHADES) if (lum >= floor) return ch;
  return " ";
}

const isBlank = (line: string) => line.trim() === "";
const codePoints = (line: string) => [...line].length;
const rgbKey = (c: Rgb) => `${c[0]},${c[1]},${c[2]}`;

/** The character art of a pixel buffer. */
export function imageToBlocks(buffer: PixelBuffer, options: BlockOptions = {}): BlockResult {
  const style = options.style ?? "blocks";
  const invert = options.invert ?? false;
  const colorBands = options.colorBands ?? true;
  const threshold = options.transparentThreshold ?? 30;
  const read = pixelReader(buffer, options.contrast ?? 0, options.brightness ?? 0);

  const rows: Array<{ text: string; colour: Rgb | null }> = [];
  if (style === "halfblocks") {
    for (let row = 0; row < Math.floor(buffer.height / 2); row++) {
      const sum = new ColourSum();
      let text = "";
      for (let x = 0; x < buffer.width; x++) {
        const upper = read(x, row * 2);
        const lower = read(x, row * 2 + 1);
        const up = upper[3] >= threshold;
        const down = lower[3] >= threshold;
        if (up) sum.add(upper);
        if (down) sum.add(lower);
        text += up && down ? "█" : up ? "▀" : down ? "▄" : " ";
      }
      rows.push({ text, colour: sum.average() });
    }
  } else {
    for (let y = 0; y < buffer.height; y++) {
      const sum = new ColourSum();
      let text = "";
      for (let x = 0; x < buffer.width; x++) {
        const p = read(x, y);
        if (p[3] < threshold) {
          text += " ";
          continue;
        }
        sum.add(p);
        const lum = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        text += cellCharacter(style, invert ? 255 - lum : lum);
      }
      rows.push({ text, colour: sum.average() });
    }
  }

  let lines: string[] = [];
  let colours: Rgb[] = [];
  for (const row of rows) {
    const text = row.text.trimEnd();
    lines.push(text === "" ? " " : text);
    colours.push(row.colour ?? colours[colours.length - 1] ?? DEFAULT_LINE_COLOR);
  }
  let start = 0;
  let end = lines.length;
  while (start < end && isBlank(lines[start])) start++;
  while (end > start && isBlank(lines[end - 1])) end--;
  lines = lines.slice(start, end);
  colours = colours.slice(start, end);

  if (lines.length === 0) {
    return { lines: [" "], lineColors: [DEFAULT_LINE_COLOR], width: 1, height: 1, distinctColors: 1 };
  }
  const lineColors = colorBands ? reduceLineColors(colours, options.maxColorSlots ?? DEFAULT_COLOR_SLOTS) : [];
  return {
    lines,
    lineColors,
    width: Math.max(...lines.map(codePoints)),
    height: lines.length,
    distinctColors: new Set(lineColors.map(rgbKey)).size,
  };
}

interface ColourGroup {
  representative: Rgb;
  members: number;
  /** The groups of first appearance that now belong here. */
  merged: number[];
}

const squaredDistance = (a: Rgb, b: Rgb) => (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2;

/** Every colour replaced by one of at most `slots` representatives; the closest groups merge first. */
export function reduceLineColors(colours: readonly Rgb[], slots: number): Rgb[] {
  if (colours.length === 0) return [];
  const limit = Math.max(1, slots);
  const groupOf = new Map<string, number>();
  const groups: ColourGroup[] = [];
  const memberGroup = colours.map((colour) => {
    const key = rgbKey(colour);
    let index = groupOf.get(key);
    if (index === undefined) {
      index = groups.length;
      groupOf.set(key, index);
      groups.push({ representative: colour, members: 0, merged: [index] });
    }
    groups[index].members += 1;
    return index;
  });
  if (groups.length <= limit) return [...colours];

  const alive = [...groups];
  while (alive.length > limit) {
    let best = [0, 1];
    let bestDistance = Infinity;
    for (let i = 0; i < alive.length; i++) {
      for (let j = i + 1; j < alive.length; j++) {
        const d = squaredDistance(alive[i].representative, alive[j].representative);
        if (d < bestDistance) {
          bestDistance = d;
          best = [i, j];
        }
      }
    }
    const [i, j] = best;
    const [keep, drop] = alive[j].members > alive[i].members ? [j, i] : [i, j];
    alive[keep].members += alive[drop].members;
    alive[keep].merged.push(...alive[drop].merged);
    alive.splice(drop, 1);
  }
  const finalOf = new Map<number, Rgb>();
  for (const group of alive) for (const index of group.merged) finalOf.set(index, group.representative);
  return memberGroup.map((index) => finalOf.get(index)!);
}
