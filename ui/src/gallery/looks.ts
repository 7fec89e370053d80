// The per-preset looks: one table that both draws the gallery's cards and decides what a preset
// writes into the draft. An id without a look uses the first one.
import type { BarStyle } from "../design";
import { SAMPLE_LOGOS } from "../design";

export type LogoDrawing = "block" | "emblem" | "minimal";
export type CardPromptStyle = "plain" | "pill" | "arrow" | "slant" | "arrow_spaced";
export type TagId =
  | "barsSquares" | "barsDots" | "treePrefixes" | "blockCursor" | "blockLogoGradient" | "distroLogo"
  | "roundCorners" | "emblemGradient" | "light" | "minimal" | "noBorderTitle" | "pillBars" | "pillPrompt"
  | "borderDouble" | "borderSquare" | "borderDashed" | "borderHeavy" | "borderRound" | "retroAmber"
  | "slantPrompt" | "joinedRound";

/** A sample row: a value text, or a bar with filled and total cells and an optional suffix. */
export type SampleRow =
  | { key: string; value: string }
  | { key: string; bar: { filled: number; total: number; suffix: string } };

export interface PresetLook {
  logoStyle: "custom" | "distro";
  logoDrawing: LogoDrawing | null;
  logoGradientTo: string | null;
  box: string;
  title: string;
  keySeparator: string;
  alignValues: boolean;
  alignGap: number;
  treePrefixes: boolean;
  icons: boolean;
  valueColor: string;
  barMode: string;
  barStyle: BarStyle | null;
  promptSeparator: string;
  promptSymbol: string;
  // What only the cards show.
  theme: "dark" | "light";
  fontLabel: string;
  rows: SampleRow[];
  cardPrompt: CardPromptStyle;
  tags: TagId[];
}

export const DEFAULT_LOOK_ID = "nordic-ember";

const bar = (
  elapsed: string, total: string, left: string, right: string, colorElapsed: string,
  colorTotal: string | null = null, colorBorder: string | null = null,
): BarStyle => ({
  elapsed, total, width: 10, border_left: left, border_right: right,
  color_elapsed: colorElapsed, color_total: colorTotal, color_border: colorBorder,
});
const v = (key: string, value: string): SampleRow => ({ key, value });
const b = (key: string, suffix = ""): SampleRow => ({ key, bar: { filled: 3, total: 5, suffix } });

export const PRESET_LOOKS: Readonly<Record<string, PresetLook>> = {
  "nordic-ember": {
    logoStyle: "custom", logoDrawing: "block", logoGradientTo: "#7aa2f7", box: "heavy", title: "System",
    keySeparator: ": ", alignValues: false, alignGap: 0, treePrefixes: false, icons: true, valueColor: "#e5e9f0",
    barMode: "bar_and_number", barStyle: bar("■", "□", "[ ", " ]", "#d97736"), promptSeparator: "none", promptSymbol: "❯",
    theme: "dark", fontLabel: "JetBrains Mono",
    rows: [v("OS", "Linux x86_64"), v("Kernel", "6.12-cachyos"), b("RAM", " 42%")],
    cardPrompt: "plain", tags: ["borderHeavy", "blockLogoGradient", "barsSquares"],
  },
  "tokyo-slate": {
    logoStyle: "distro", logoDrawing: null, logoGradientTo: null, box: "dashed", title: "Host",
    keySeparator: " -> ", alignValues: true, alignGap: 2, treePrefixes: false, icons: true, valueColor: "#7dcfff",
    barMode: "bar", barStyle: bar("━", "─", "", "", "#7aa2f7"), promptSeparator: "rounded", promptSymbol: "➜",
    theme: "dark", fontLabel: "Fira Code",
    rows: [v("Shell ", "fish 4.9"), v("Term  ", "ghostty"), b("Disk  ")],
    cardPrompt: "pill", tags: ["distroLogo", "borderDashed", "pillPrompt"],
  },
  "gruv-amber": {
    logoStyle: "custom", logoDrawing: "emblem", logoGradientTo: "#fabd2f", box: "double", title: "Hardware",
    keySeparator: " >> ", alignValues: true, alignGap: 0, treePrefixes: true, icons: true, valueColor: "#ebdbb2",
    barMode: "bar_and_number", barStyle: bar("█", "░", "│ ", " │", "#fe8019"), promptSeparator: "powerline_arrow", promptSymbol: "»",
    theme: "dark", fontLabel: "DejaVu Sans Mono",
    rows: [v("OS ", "Arch Linux"), v("CPU", "Ryzen 5"), b("RAM", " 38%")],
    cardPrompt: "arrow", tags: ["emblemGradient", "borderDouble", "treePrefixes"],
  },
  "mint-void": {
    logoStyle: "custom", logoDrawing: "minimal", logoGradientTo: "#56b6c2", box: "none", title: "System",
    keySeparator: ": ", alignValues: false, alignGap: 0, treePrefixes: false, icons: true, valueColor: "#a6e3a1",
    barMode: "bar_and_number", barStyle: bar("●", "○", "( ", " )", "#7ec699"), promptSeparator: "slant", promptSymbol: "λ",
    theme: "dark", fontLabel: "IBM Plex Mono",
    rows: [v("Host", "workbox"), v("Term", "konsole"), b("RAM", " 49%")],
    cardPrompt: "slant", tags: ["noBorderTitle", "slantPrompt", "barsDots"],
  },
  "catppuccin-mocha": {
    logoStyle: "distro", logoDrawing: null, logoGradientTo: null, box: "connected_rounded", title: "System",
    keySeparator: " -> ", alignValues: true, alignGap: 2, treePrefixes: true, icons: true, valueColor: "#f5e0dc",
    barMode: "bar_and_number", barStyle: bar("▰", "▱", "[ ", " ]", "#fab387", "#45475a", "#9399b2"),
    promptSeparator: "rounded", promptSymbol: "❯",
    theme: "dark", fontLabel: "JetBrains Mono",
    rows: [v("OS  ", "CachyOS"), v("Term", "kitty 0.51"), b("RAM ", " 42%")],
    cardPrompt: "pill", tags: ["distroLogo", "joinedRound", "pillBars"],
  },
  "catppuccin-latte": {
    logoStyle: "custom", logoDrawing: "emblem", logoGradientTo: "#8839ef", box: "rounded", title: "Info",
    keySeparator: " -> ", alignValues: true, alignGap: 2, treePrefixes: false, icons: true, valueColor: "#4c4f69",
    barMode: "bar", barStyle: bar("●", "○", "[ ", " ]", "#fe640b"), promptSeparator: "rounded", promptSymbol: "➜",
    theme: "light", fontLabel: "JetBrains Mono",
    rows: [v("Shell", "zsh 5.9"), v("Term ", "kitty"), b("RAM  ")],
    cardPrompt: "pill", tags: ["light", "borderRound", "emblemGradient"],
  },
  "solarized-light": {
    logoStyle: "distro", logoDrawing: null, logoGradientTo: null, box: "corners_rounded", title: "Info",
    keySeparator: ": ", alignValues: false, alignGap: 0, treePrefixes: false, icons: false, valueColor: "#073642",
    barMode: "number", barStyle: null, promptSeparator: "powerline_arrow_spaced", promptSymbol: "»",
    theme: "light", fontLabel: "Fira Code",
    rows: [v("OS", "Debian 13"), v("Up", "4h 12m"), v("RAM", "44%")],
    cardPrompt: "arrow_spaced", tags: ["light", "distroLogo", "roundCorners"],
  },
  "warm-paper": {
    logoStyle: "custom", logoDrawing: "minimal", logoGradientTo: null, box: "square", title: "Info",
    keySeparator: ": ", alignValues: false, alignGap: 0, treePrefixes: false, icons: false, valueColor: "#2d2a24",
    barMode: "off", barStyle: null, promptSeparator: "none", promptSymbol: "$",
    theme: "light", fontLabel: "IBM Plex Mono",
    rows: [v("Term", "konsole"), v("Font", "IBM Plex"), v("Up", "3h 18m")],
    cardPrompt: "plain", tags: ["light", "borderSquare", "minimal"],
  },
  "retro-crt-amber": {
    logoStyle: "custom", logoDrawing: "block", logoGradientTo: "#ff6a00", box: "square", title: "CRT-TERM",
    keySeparator: ": ", alignValues: false, alignGap: 0, treePrefixes: false, icons: false, valueColor: "#ffd27d",
    barMode: "bar_and_number", barStyle: bar("█", "░", "", "", "#ffb000"), promptSeparator: "none", promptSymbol: "$",
    theme: "dark", fontLabel: "IBM Plex Mono",
    rows: [v("OS", "Arch Linux"), v("Term", "kitty"), b("RAM", " 38%")],
    cardPrompt: "plain", tags: ["retroAmber", "borderSquare", "blockCursor"],
  },
};

export function lookFor(presetId: string): PresetLook {
  return Object.prototype.hasOwnProperty.call(PRESET_LOOKS, presetId) ? PRESET_LOOKS[presetId] : PRESET_LOOKS[DEFAULT_LOOK_ID];
}

/** The look's drawing as lines; none for a distribution logo. */
export function drawingLines(look: PresetLook): readonly string[] | null {
  return look.logoDrawing ? SAMPLE_LOGOS[look.logoDrawing] : null;
}
