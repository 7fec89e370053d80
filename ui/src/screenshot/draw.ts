// Draws the screenshot model on a 2-d surface at twice its size in units.
import { expandTabs, type TerminalWidths } from "../preview/text";
import { partsColumns, textColumns, type ScreenshotModel, type TextPart } from "./model";

export const MARGIN = 28;
export const CORNER_RADIUS = 12;
export const FRAME_STROKE = "rgba(255,255,255,0.14)";
export const SCALE = 2;
/** Character columns between the logo and the rows. */
export const LOGO_GAP_COLUMNS = 3;
export const MIN_COLUMNS = 40;
const DIM_ALPHA = 0.55;

export class ScreenshotUnavailableError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ScreenshotUnavailableError";
  }
}

export const screenshotFont = (model: Pick<ScreenshotModel, "fontSize" | "fontFamily">) =>
  `${model.fontSize}px "${model.fontFamily}", ui-monospace, monospace`;

export const lineHeightOf = (fontSize: number) => Math.round(1.4 * fontSize);

export interface ScreenshotLayout {
  /** In units; the surface has SCALE times as many pixels. */
  width: number;
  height: number;
  lineHeight: number;
  charWidth: number;
  logoColumns: number;
  gap: number;
  rows: number;
  /** Left edge of the system-information rows. */
  rowsX: number;
  promptY: number;
}

export function screenshotLayout(model: ScreenshotModel, charWidth: number): ScreenshotLayout {
  const lineHeight = lineHeightOf(model.fontSize);
  const logoColumns = model.logo ? Math.max(0, ...model.logo.lines.map((l) => textColumns(l, model.widths))) : 0;
  const rowColumns = Math.max(0, ...model.sysinfo.map((row) => partsColumns(row, model.widths)));
  const gap = model.logo && rowColumns > 0 ? LOGO_GAP_COLUMNS : 0;
  const rows = Math.max(model.logo?.lines.length ?? 0, model.sysinfo.length);
  const columns = Math.max(logoColumns + gap + rowColumns, partsColumns(model.prompt, model.widths), MIN_COLUMNS);
  const body = rows > 0 ? rows * lineHeight + lineHeight : 0;
  return {
    width: Math.ceil(2 * MARGIN + columns * charWidth),
    height: 2 * MARGIN + body + lineHeight,
    lineHeight,
    charWidth,
    logoColumns,
    gap,
    rows,
    rowsX: MARGIN + (logoColumns + gap) * charWidth,
    promptY: MARGIN + body + lineHeight / 2,
  };
}

function roundedRect(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number): void {
  const radius = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.beginPath();
  ctx.moveTo(x + radius, y);
  ctx.arcTo(x + w, y, x + w, y + h, radius);
  ctx.arcTo(x + w, y + h, x, y + h, radius);
  ctx.arcTo(x, y + h, x, y, radius);
  ctx.arcTo(x, y, x + w, y, radius);
  ctx.closePath();
}

// Each part starts at the column where the terminal's cursor would stand after the ones before.
function drawParts(
  ctx: CanvasRenderingContext2D,
  parts: readonly TextPart[],
  x: number,
  y: number,
  layout: ScreenshotLayout,
  widths: TerminalWidths,
): void {
  let column = 0;
  for (const part of parts) {
    const columns = textColumns(part.text, widths, column);
    const text = expandTabs(part.text, widths, column);
    column += columns;
    const width = columns * layout.charWidth;
    if (part.bg) {
      ctx.fillStyle = part.bg;
      ctx.fillRect(x, y - layout.lineHeight / 2, width, layout.lineHeight);
    }
    ctx.globalAlpha = part.dim ? DIM_ALPHA : 1;
    ctx.fillStyle = part.color;
    ctx.fillText(text, x, y);
    ctx.globalAlpha = 1;
    x += width;
  }
}

function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  let ctx: CanvasRenderingContext2D | null = null;
  try {
    ctx = canvas.getContext("2d");
  } catch {
    ctx = null;
  }
  if (!ctx) throw new ScreenshotUnavailableError("canvas 2d unavailable");
  return ctx;
}

/** The drawn surface; fails with ScreenshotUnavailableError when the page cannot draw in 2-d. */
export function drawScreenshot(model: ScreenshotModel): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  const ctx = context2d(canvas);
  const font = screenshotFont(model);
  ctx.font = font;
  const charWidth = ctx.measureText("M").width || 0.6 * model.fontSize;
  const layout = screenshotLayout(model, charWidth);

  // Sizing the surface resets the context's state, the font included.
  canvas.width = layout.width * SCALE;
  canvas.height = layout.height * SCALE;
  ctx.setTransform(SCALE, 0, 0, SCALE, 0, 0);
  ctx.font = font;
  ctx.textBaseline = "middle";
  ctx.textAlign = "left";

  roundedRect(ctx, 0, 0, layout.width, layout.height, CORNER_RADIUS);
  ctx.fillStyle = model.bg;
  ctx.fill();
  roundedRect(ctx, 0.5, 0.5, layout.width - 1, layout.height - 1, CORNER_RADIUS);
  ctx.strokeStyle = FRAME_STROKE;
  ctx.lineWidth = 1;
  ctx.stroke();

  const lineY = (i: number) => MARGIN + i * layout.lineHeight + layout.lineHeight / 2;
  const logo = model.logo;
  if (logo) {
    ctx.fillStyle = logo.color;
    logo.lines.forEach((line, i) => ctx.fillText(expandTabs(line, model.widths), MARGIN, lineY(i)));
  }
  model.sysinfo.forEach((row, i) => drawParts(ctx, row, layout.rowsX, lineY(i), layout, model.widths));
  drawParts(ctx, model.prompt, MARGIN, layout.promptY, layout, model.widths);
  return canvas;
}
