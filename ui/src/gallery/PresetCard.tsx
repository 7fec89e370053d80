// One small terminal drawn from a preset and its look: the hero draws it large, the grid small.
import { useEffect, useState, type CSSProperties, type ReactNode } from "react";
import { gradient, readableTextColor } from "../color";
import { SAMPLE_LOGOS } from "../design";
import { drawBoxes } from "../preview/boxes";
import { displayWidth, graphemes } from "../preview/text";
import { lookFor, drawingLines, type PresetLook, type SampleRow } from "./looks";
import { drawableFonts } from "./fontStack";
import type { CataloguePreset } from "./types";

export const TYPING_STEP_MS = 190;

const CARD_SEGMENT_SAMPLES: Record<string, { icon: string; text: string }> = {
  user: { icon: "◆", text: "alex" },
  dir: { icon: "▸", text: "~/proj" },
  git: { icon: "⎇", text: "main" },
  time: { icon: "◷", text: "17:20" },
  status: { icon: "✓", text: "ok" },
  rust: { icon: "⚙", text: "1.86" },
};

export function cardSegmentSample(segment: string): { icon: string; text: string } {
  return Object.prototype.hasOwnProperty.call(CARD_SEGMENT_SAMPLES, segment)
    ? CARD_SEGMENT_SAMPLES[segment]
    : { icon: "▸", text: segment };
}

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

function useDocumentShown(): boolean {
  const [shown, setShown] = useState(() => !document.hidden);
  useEffect(() => {
    const onChange = () => setShown(!document.hidden);
    document.addEventListener("visibilitychange", onChange);
    return () => document.removeEventListener("visibilitychange", onChange);
  }, []);
  return shown;
}

/**
 * The command typed one character every 190 ms, starting with its first two, while `running`
 * holds and the document is shown; with reduced motion the whole command shows at once.
 */
export function useTypingLine(command: string, running: boolean, restartKey: unknown): string {
  const reduced = prefersReducedMotion();
  const shown = useDocumentShown();
  const start = Math.min(command.length, 2);
  const [count, setCount] = useState(start);
  useEffect(() => setCount(Math.min(command.length, 2)), [command, restartKey]);
  const active = running && shown && !reduced && count < command.length;
  useEffect(() => {
    if (!active) return;
    const timer = setTimeout(() => setCount((c) => Math.min(command.length, c + 1)), TYPING_STEP_MS);
    return () => clearTimeout(timer);
  }, [active, count, command]);
  return reduced ? command : command.slice(0, count);
}

/** The logo lines and their colours. */
export function cardLogo(
  preset: CataloguePreset,
  look: PresetLook,
  distroLogoText: string | null,
): { lines: string[]; colors: string[]; small: boolean } {
  let lines: string[];
  let small = false;
  if (look.logoStyle === "distro") {
    lines = distroLogoText ? distroLogoText.split("\n") : [...SAMPLE_LOGOS.minimal];
    small = distroLogoText !== null && (lines.length > 6 || lines.some((l) => [...l].length > 16));
  } else {
    lines = [...(drawingLines(look) ?? SAMPLE_LOGOS.minimal)];
  }
  const useGradient = look.logoStyle !== "distro" && look.logoGradientTo && lines.length > 1;
  const colors = useGradient
    ? gradient(lines.length, preset.logo_color, look.logoGradientTo)
    : lines.map(() => preset.logo_color);
  return { lines, colors, small };
}

/**
 * Bar glyphs often come from a fallback font whose advance is not the cell's: each is set in
 * cells of its own, as the terminal draws it, so the box's right edge stays in its column.
 */
function cells(text: string): ReactNode {
  return graphemes(text).map((g, i) => (
    <span key={i} className="zw-card-cell" style={{ width: `${displayWidth(g)}ch` }}>
      {g}
    </span>
  ));
}

function rowValue(row: SampleRow, look: PresetLook, fg: string): ReactNode {
  const valueColor = look.valueColor || fg;
  if (!("bar" in row) || !look.barStyle) {
    const text = "bar" in row ? `${row.bar.filled}/${row.bar.total}${row.bar.suffix}` : row.value;
    return <span style={{ color: valueColor }}>{text}</span>;
  }
  const s = look.barStyle;
  const { filled, total, suffix } = row.bar;
  return (
    <>
      <span style={{ color: s.color_border ?? valueColor }}>{s.border_left ?? ""}</span>
      <span style={{ color: s.color_elapsed ?? valueColor }}>{cells((s.elapsed || "■").repeat(filled))}</span>
      <span style={{ color: s.color_total ?? valueColor }}>{cells((s.total || "□").repeat(Math.max(0, total - filled)))}</span>
      <span style={{ color: s.color_border ?? valueColor }}>{s.border_right ?? ""}</span>
      <span style={{ color: valueColor }}>{suffix}</span>
    </>
  );
}

/** The row's text as the terminal draws it, for the box around the rows. */
function rowPlainText(row: SampleRow, look: PresetLook, i: number): string {
  const last = i === look.rows.length - 1;
  const tree = look.treePrefixes ? (last ? "└ " : i > 0 ? "├ " : "") : "";
  let value: string;
  if (!("bar" in row)) value = row.value;
  else if (!look.barStyle) value = `${row.bar.filled}/${row.bar.total}${row.bar.suffix}`;
  else {
    const s = look.barStyle;
    const { filled, total, suffix } = row.bar;
    value = `${s.border_left ?? ""}${(s.elapsed || "■").repeat(filled)}${(s.total || "□").repeat(Math.max(0, total - filled))}${s.border_right ?? ""}${suffix}`;
  }
  return tree + row.key + look.keySeparator + value;
}

function SysinfoBlock({ preset, look }: { preset: CataloguePreset; look: PresetLook }) {
  const boxed = look.box !== "none";
  const key = (row: SampleRow, i: number) => {
    const last = i === look.rows.length - 1;
    const tree = look.treePrefixes ? (last ? "└ " : i > 0 ? "├ " : "") : "";
    return <b style={{ color: preset.sysinfo_color }}>{tree + row.key}</b>;
  };
  // The box is as wide as its widest row: every right edge in one column, the rules as wide.
  const [drawn] = drawBoxes(boxed ? look.box : "rounded", [{ title: look.title, rows: look.rows.map((r, i) => rowPlainText(r, look, i)) }]);
  const rows = look.rows.map((row, i) => (
    <div className="zw-card-row" key={i}>
      {boxed ? <span>{drawn.rows[i].left}</span> : null}
      {key(row, i)}
      <span style={{ opacity: 0.85 }}>{look.keySeparator}</span>
      {rowValue(row, look, preset.fg)}
      {boxed ? <span>{drawn.rows[i].fill + drawn.rows[i].right}</span> : null}
    </div>
  ));
  if (!boxed) {
    return (
      <div className="zw-card-sysinfo">
        {look.title ? <div style={{ color: preset.sysinfo_color }}>{`── ${look.title} ──`}</div> : null}
        {rows}
      </div>
    );
  }
  return (
    <div className="zw-card-sysinfo zw-card-boxed">
      <div className="zw-card-rule">{drawn.top}</div>
      {rows}
      <div className="zw-card-rule">{drawn.bottom}</div>
    </div>
  );
}

export interface PresetCardProps {
  preset: CataloguePreset;
  size: "large" | "small";
  distroLogoText: string | null;
  /** The gallery is the visible screen: only then does the typing line run. */
  visible: boolean;
  position: number;
  /** The installed monospace families (null until known): the card names no other. */
  installedFonts?: readonly string[] | null;
}

export function PresetCard({ preset, size, distroLogoText, visible, position, installedFonts = null }: PresetCardProps) {
  const look = lookFor(preset.id);
  const logo = cardLogo(preset, look, distroLogoText);
  const typed = useTypingLine(preset.demo_cmd ?? "", visible, position);
  const style: CSSProperties = { background: preset.bg, color: preset.fg, fontFamily: drawableFonts(preset.font, installedFonts) };
  const cursorShape = preset.cursor_style === "beam" ? "beam" : preset.cursor_style === "underline" ? "underline" : "block";
  return (
    <div className={`zw-preset-card zw-preset-card-${size}`} style={style} data-testid={`preset-card-${preset.id}`}>
      <div className="zw-card-body">
        {preset.show_logo !== false ? (
          <pre className={`zw-card-logo${logo.small ? " zw-card-logo-small" : ""}`}>
            {logo.lines.map((line, i) => (
              <div key={i} style={{ color: logo.colors[i] }}>
                {line}
              </div>
            ))}
          </pre>
        ) : null}
        {preset.show_sysinfo !== false ? <SysinfoBlock preset={preset} look={look} /> : null}
      </div>
      <div className={`zw-card-prompt zw-card-prompt-${look.cardPrompt}`}>
        {preset.segments.map((segment) => {
          const colour = preset.seg_colors?.[segment] || preset.accent;
          const sample = cardSegmentSample(segment);
          const pill: CSSProperties =
            look.cardPrompt === "plain" ? { color: colour } : { background: colour, color: readableTextColor(colour) };
          return (
            <span key={segment} className="zw-card-pill" style={pill}>
              {`${sample.icon} ${sample.text}`}
            </span>
          );
        })}
      </div>
      <div className="zw-card-command">
        <span style={{ color: preset.accent }}>{look.promptSymbol}</span>{" "}
        <span className="zw-card-typed" data-testid="typing-line">
          {typed}
        </span>
        <span className={`zw-card-cursor zw-card-cursor-${cursorShape}`} style={{ color: preset.accent, borderColor: preset.accent }}>
          {cursorShape === "block" ? "█" : cursorShape === "beam" ? "▏" : "_"}
        </span>
      </div>
    </div>
  );
}
