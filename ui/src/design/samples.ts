export const SAMPLE_PROMPT_TITLE = "nutzer@rechner:~";
export const SAMPLE_SHELL = "zsh";
export const SAMPLE_DEMO_COMMAND = "fastfetch";

const MODULE_SETS: Record<string, readonly string[]> = {
  kompakt: ["os", "kernel", "shell", "terminal"],
  standard: ["os", "kernel", "uptime", "packages", "shell", "terminal", "cpu", "memory"],
  ausführlich: ["os", "host", "kernel", "uptime", "packages", "shell", "terminal", "terminalfont", "cpu", "gpu", "memory", "disk"],
};

export function sampleModules(sysinfoStyle: string): readonly string[] {
  return Object.prototype.hasOwnProperty.call(MODULE_SETS, sysinfoStyle) ? MODULE_SETS[sysinfoStyle] : MODULE_SETS.standard;
}

export interface SegmentSample {
  label: string;
  icon: string;
  text: string;
}

export const SEGMENT_SAMPLES: Record<string, SegmentSample> = {
  user: { label: "Benutzer", icon: "◆", text: "nutzer" },
  dir: { label: "Verzeichnis", icon: "▸", text: "~/projekte/zarnwick" },
  git: { label: "Git-Zweig", icon: "⎇", text: "main *" },
  time: { label: "Uhrzeit", icon: "◷", text: "23:25:00" },
  status: { label: "Status", icon: "✓", text: "0ms" },
  rust: { label: "Toolchain", icon: "⚙", text: "rustc 1.84" },
};

export const SAMPLE_COLOR_ROW = ["#1e1e2e", "#f38ba8", "#a6e3a1", "#f9e2af", "#89b4fa", "#f5c2e7", "#94e2d5", "#cdd6f4"] as const;

/** Sixteen colours when the design has them, else the sample row twice. */
export function sampleColorRows(ansi: readonly string[]): string[] {
  return ansi.length === 16 ? [...ansi] : [...SAMPLE_COLOR_ROW, ...SAMPLE_COLOR_ROW];
}

export const RIGHT_PROMPT_SAMPLES: Record<string, string> = { time: "at 23:25:00", cmd_duration: "took 4s", status: "❌1" };
export const RIGHT_PROMPT_PILL_SAMPLES: Record<string, string> = { time: "23:25:00", status: "1" };
export const FALLBACK_SYMBOL_COLOR = "#a6e3a1";

export function promptSymbolColor(symbolColor: string | null, ansi: readonly string[]): string {
  return symbolColor ?? ansi[2] ?? FALLBACK_SYMBOL_COLOR;
}

export const SAMPLE_LOGOS: Record<string, readonly string[]> = {
  minimal: ["   /\\   ", "  /  \\  ", " / /\\ \\ ", "/_/  \\_\\"],
  emblem: ["  ╭───╮ ", "  │ ◈ │ ", "  ╰─┬─╯ ", "   ╱ ╲  "],
  block: ["████████╗", "╚════██╔╝", "  ██╔═╝  ", "████████╗"],
};
