// What the screenshot shows: logo, system-information rows with their bars and one prompt
// line, as coloured text parts. A simplified rendering of its own, not the live preview: no
// frames, tree prefixes, bar brackets or alignment.
import { readableTextColor } from "../color";
import {
  SAMPLE_LOGOS,
  SEGMENT_SAMPLES,
  UNKNOWN_VALUE,
  maskIdentity,
  moduleValue,
  promptSymbolColor,
  sampleModules,
  type IdentityNames,
  type MachineValues,
  type WorkingDesign,
} from "../design";
import { str } from "../design/values";
import type { FetchModuleInfo } from "../preview";
import { displayWidth, terminalWidthsFor, type TerminalWidths } from "../preview/text";
import { trafficLightColor } from "../preview/values";

export interface TextPart {
  text: string;
  color: string;
  bg?: string;
  /** Drawn at 55 % opacity. */
  dim?: boolean;
}

export interface ScreenshotModel {
  bg: string;
  fg: string;
  fontFamily: string;
  /** 8 to 32. */
  fontSize: number;
  logo: { lines: string[]; color: string } | null;
  /** One list of parts per row; an empty row is a gap between blocks. */
  sysinfo: TextPart[][];
  prompt: TextPart[];
  /** The columns of the terminal the design is for, by which every text is placed. */
  widths: TerminalWidths;
}

export interface ScreenshotInput {
  design: WorkingDesign;
  /** The current distribution logo, its lines joined with line feeds. */
  distroLogoText: string | null;
  fastfetchModules: FetchModuleInfo[];
  /** The machine values, or none while sample data is shown. */
  values: MachineValues | null;
  /** The preview identity whose user and host are masked. */
  identity: Record<string, unknown> | null;
}

const SIX_DIGITS = /^#[0-9a-f]{6}$/i;

/** The colour, trimmed, when it is "#" and six hexadecimal digits; otherwise the fallback. */
export function validColor(colour: unknown, fallback: string): string {
  if (typeof colour !== "string") return fallback;
  const trimmed = colour.trim();
  return SIX_DIGITS.test(trimmed) ? trimmed : fallback;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const LETTER_LOGO_STYLES = ["generated", "block", "emblem"];

function logoLines(design: WorkingDesign, distroLogoText: string | null): string[] {
  const style = design.logoStyle;
  let text: string | null = null;
  if (style === "custom" && design.logoText) text = design.logoText;
  else if (LETTER_LOGO_STYLES.includes(style) && design.logoPreviewText) text = design.logoPreviewText;
  else if (distroLogoText) text = distroLogoText;
  if (text !== null) return text.split("\n");
  const sample = Object.prototype.hasOwnProperty.call(SAMPLE_LOGOS, style) ? SAMPLE_LOGOS[style] : SAMPLE_LOGOS.minimal;
  return [...sample];
}

/** The row's own name without a leading tree prefix and the space after it. */
const ownLabel = (label: string | undefined) => (label ?? "").replace(/^[├└]\s*/, "");

interface RowContext {
  design: WorkingDesign;
  modules: FetchModuleInfo[];
  values: MachineValues | null;
  mask: (text: string) => string;
  fg: string;
  keyColor: string;
}

function sysinfoRow(id: string, c: RowContext): TextPart[] {
  const d = c.design;
  const module = c.modules.find((m) => m.id === id);
  const fixedRow = id === "terminal" || id === "terminalfont";

  const own = ownLabel(d.itemLabels[id]);
  const label =
    own.trim() !== ""
      ? own
      : id === "terminal"
        ? "Terminal"
        : id === "terminalfont"
          ? "Terminal Font"
          : module?.ff_key || module?.label || id;
  const icon = d.itemIcons[id] || (d.showSysinfoIcons ? module?.icon ?? "" : "");

  let value: string;
  if (id === "terminal") value = d.terminal;
  else if (id === "terminalfont") value = `${d.fontFamily} · ${d.fontSize}px`;
  else if (c.values) value = moduleValue(c.values, id);
  else value = module?.val || UNKNOWN_VALUE;

  const parts: TextPart[] = [];
  if (fixedRow || module?.has_key !== false) {
    const separator = d.sysinfoSeparator ?? ": ";
    parts.push({
      text: c.mask((icon ? `${icon} ` : "") + label + separator),
      color: validColor(d.itemKeyColors[id], c.keyColor),
    });
  }

  const pct = module?.pct;
  const barDrawn = typeof pct === "number" && Number.isFinite(pct) && (d.barMode === "bar" || d.barMode === "bar_and_number");
  if (barDrawn) {
    const style = d.barStyle;
    const percent = clamp(pct, 0, 100);
    const width = clamp(Math.round(style?.width ?? 10), 1, 40);
    const filled = Math.round((percent / 100) * width);
    const ownFilled = style?.color_elapsed ?? null;
    parts.push({
      text: (style?.elapsed || "■").repeat(filled),
      color: d.barTrafficLight && ownFilled === null ? trafficLightColor(percent) : validColor(ownFilled, c.fg),
    });
    parts.push({
      text: `${(style?.total || "-").repeat(width - filled)} `,
      color: validColor(style?.color_total, c.fg),
      dim: true,
    });
  }
  if (!(barDrawn && d.barMode === "bar")) {
    parts.push({ text: c.mask(value), color: validColor(d.itemValueColors[id] ?? d.valueColor, c.fg) });
  }
  return parts;
}

function promptParts(d: WorkingDesign, values: MachineValues | null, mask: (text: string) => string, fg: string, accent: string): TextPart[] {
  const parts: TextPart[] = [];
  for (const id of d.segments) {
    if (!Object.prototype.hasOwnProperty.call(SEGMENT_SAMPLES, id)) continue;
    const text = id === "user" && values ? values.user : SEGMENT_SAMPLES[id].text;
    const symbol = d.segmentSymbols[id] ?? "";
    const bg = validColor(d.segColors[id], accent);
    parts.push({ text: ` ${mask(symbol ? `${symbol} ${text}` : text)} `, color: readableTextColor(bg), bg });
  }
  parts.push({
    text: ` ${d.promptSymbol || "❯"} `,
    color: validColor(promptSymbolColor(d.symbolColor, d.ansi), "#a6e3a1"),
  });
  parts.push({ text: "fastfetch", color: fg });
  return parts;
}

export function screenshotModel(input: ScreenshotInput): ScreenshotModel {
  const { design: d, values } = input;
  const names: IdentityNames = { user: str(input.identity?.user), host: str(input.identity?.host) };
  const mask = (text: string) => maskIdentity(text, names);
  const fg = validColor(d.fg, "#dddddd");
  const accent = validColor(d.accent, fg);

  const logo =
    d.showLogo && d.logoStyle !== "image"
      ? { lines: logoLines(d, input.distroLogoText), color: validColor(d.logoColor, accent) }
      : null;

  const sysinfo: TextPart[][] = [];
  if (d.showSysinfo) {
    const list = d.sysinfoModules && d.sysinfoModules.length > 0 ? d.sysinfoModules : sampleModules(d.sysinfoStyle);
    const context: RowContext = {
      design: d,
      modules: input.fastfetchModules,
      values,
      mask,
      fg,
      keyColor: validColor(d.sysinfoColor, accent),
    };
    for (const id of list) {
      if (id === "break") sysinfo.push([]);
      else if (id !== "colors") sysinfo.push(sysinfoRow(id, context));
    }
  }

  const size = typeof d.fontSize === "number" && Number.isFinite(d.fontSize) ? d.fontSize : 14;
  return {
    bg: validColor(d.bg, "#111111"),
    fg,
    fontFamily: d.fontFamily || "monospace",
    fontSize: clamp(size, 8, 32),
    logo,
    sysinfo,
    prompt: promptParts(d, values, mask, fg, accent),
    widths: terminalWidthsFor(d.terminalId ?? ""),
  };
}

/** Columns of a list of parts: code points, as the picture lays them out. */
/** The columns a text takes in that terminal, starting at `column` (a tab reaches the next stop). */
export const textColumns = (text: string, widths: TerminalWidths, column = 0) => displayWidth(text, widths, column);
export const partsColumns = (parts: readonly TextPart[], widths: TerminalWidths) =>
  parts.reduce((at, p) => at + textColumns(p.text, widths, at), 0);
