// Group boxes around the system-information rows, drawn as text like the fetch wrapper draws them.
import { displayWidth, replaceAtColumn, type TerminalWidths } from "./text";

export interface BoxStyle {
  tl: string;
  tr: string;
  bl: string;
  br: string;
  h: string;
  v: string;
  cornersOnly: boolean;
  connected: boolean;
  openRight: boolean;
  noSides: boolean;
  paddingRight: boolean;
  cornerBar: string;
  bottomH: string;
  rightV: string;
  teeUp: string;
  teeDown: string;
  connector: string;
}

const base = (corners: string, h: string, v: string, flags: Partial<BoxStyle> = {}): BoxStyle => {
  const [tl, tr, bl, br] = [...corners];
  return {
    tl: tl ?? "", tr: tr ?? "", bl: bl ?? "", br: br ?? "", h, v,
    cornersOnly: false, connected: false, openRight: false, noSides: false, paddingRight: false,
    cornerBar: "", bottomH: h, rightV: v, teeUp: "┴", teeDown: "┬", connector: "│",
    ...flags,
  };
};

const STYLES: Record<string, BoxStyle> = {
  square: base("┌┐└┘", "─", "│"),
  double: base("╔╗╚╝", "═", "║"),
  heavy: base("┏┓┗┛", "━", "┃"),
  dashed: base("┌┐└┘", "╌", "┆"),
  dotted: base("┌┐└┘", "┄", "┆"),
  ascii: base("++++", "-", "|"),
  corners_square: base("┌┐└┘", " ", " ", { cornersOnly: true }),
  corners_rounded: base("╭╮╰╯", " ", " ", { cornersOnly: true }),
  corners_double: base("╔╗╚╝", " ", " ", { cornersOnly: true, cornerBar: "═", paddingRight: true }),
  connected: base("┌┐└┘", "─", "│", { connected: true }),
  connected_rounded: base("╭╮╰╯", "─", "│", { connected: true }),
  connected_double: base("╔╗╚╝", "═", "║", { connected: true, teeUp: "╩", teeDown: "╦", connector: "║" }),
  connected_heavy: base("┏┓┗┛", "━", "┃", { connected: true, teeUp: "┻", teeDown: "┳", connector: "┃" }),
  left_rounded: base("╭╮╰╯", "─", "│", { openRight: true }),
  left_heavy: base("┏┓┗┛", "━", "┃", { openRight: true }),
  top_bottom: base("", "─", " ", { noSides: true, paddingRight: true }),
  shadow_3d: base("┌┐└┛", "─", "│", { bottomH: "━", rightV: "┃" }),
  rounded: base("╭╮╰╯", "─", "│"),
};

export const BOX_STYLE_NAMES = Object.keys(STYLES);

export function boxStyle(name: string): BoxStyle {
  return Object.prototype.hasOwnProperty.call(STYLES, name) ? STYLES[name] : STYLES.rounded;
}

/** The column of the tees and the connector between connected boxes. */
export const TEE_COLUMN = 27;

export interface BoxEdges {
  left: string;
  right: string;
}

export function rowEdges(s: BoxStyle): BoxEdges {
  const bare = s.cornersOnly || s.noSides;
  const left = bare ? "  " : `${s.v} `;
  const right = (bare || s.openRight ? "" : ` ${s.rightV}`) + (s.paddingRight ? "  " : "");
  return { left, right };
}

/** Width of every line of a box whose widest entry is `inner` columns. */
export function boxWidth(s: BoxStyle, inner: number, widths: TerminalWidths = "ghostty"): number {
  const { left, right } = rowEdges(s);
  return displayWidth(left, widths) + inner + Math.max(displayWidth(right, widths), 2);
}

function titleLabel(s: BoxStyle, title: string): string {
  if (title === "") return "";
  if (s.openRight) return ` ${title}`;
  if (s.noSides) return `── ${title} `;
  if (s.cornersOnly) return ` ${title} `;
  return `${s.h} ${title} `;
}

function edgeLine(
  s: BoxStyle,
  left: string,
  right: string,
  h: string,
  label: string,
  width: number,
  widths: TerminalWidths,
): string {
  if (s.openRight) return `${left}${h}${label}`;
  const start = `${left}${s.cornerBar}${label}`;
  const end = `${s.cornerBar}${right}`;
  const fill = Math.max(0, width - displayWidth(start, widths) - displayWidth(end, widths));
  return start + h.repeat(fill) + end;
}

export function topLine(s: BoxStyle, title: string, width: number, widths: TerminalWidths = "ghostty"): string {
  return edgeLine(s, s.tl, s.tr, s.h, titleLabel(s, title), width, widths);
}

export function bottomLine(s: BoxStyle, width: number, widths: TerminalWidths = "ghostty"): string {
  return edgeLine(s, s.bl, s.br, s.bottomH, "", width, widths);
}

export interface BoxRow {
  left: string;
  /** Spaces after the entry up to the right edge. */
  fill: string;
  right: string;
}

export interface BoxText {
  top: string;
  rows: BoxRow[];
  bottom: string;
  /** The connector line drawn below this box, when another connected box follows. */
  connector: string | null;
}

/**
 * The lines of every box around entries of the given texts; connected styles get their
 * tees and the connector at the tee column.
 */
export function drawBoxes(
  styleName: string,
  groups: Array<{ title: string; rows: string[] }>,
  widths: TerminalWidths = "ghostty",
): BoxText[] {
  const s = boxStyle(styleName);
  const inner = Math.max(0, ...groups.flatMap((g) => g.rows.map((r) => displayWidth(r, widths))));
  const width = boxWidth(s, inner, widths);
  const { left, right } = rowEdges(s);
  return groups.map((g, i) => {
    let top = topLine(s, g.title, width, widths);
    let bottom = bottomLine(s, width, widths);
    const below = i < groups.length - 1;
    if (s.connected && i > 0) top = replaceAtColumn(top, TEE_COLUMN, s.teeUp, widths);
    if (s.connected && below) bottom = replaceAtColumn(bottom, TEE_COLUMN, s.teeDown, widths);
    const rows = g.rows.map((r) => ({
      left,
      fill: right === "" ? "" : " ".repeat(Math.max(0, inner - displayWidth(r, widths))),
      right,
    }));
    return { top, rows, bottom, connector: s.connected && below ? " ".repeat(TEE_COLUMN) + s.connector : null };
  });
}

export const rowText = (row: BoxRow, entry: string) => row.left + entry + row.fill + row.right;
