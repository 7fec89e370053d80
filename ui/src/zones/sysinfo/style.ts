// The styling rules of the system-information zone: colour clean-up, the bar style, the reset.
import type { BarStyle, FetchExtras, WorkingDesign } from "../../design";
import { NO_BAR_STYLE } from "../../history/replay";

const same = (a: string | null | undefined, b: string | null | undefined) =>
  (a ?? "").trim().toLowerCase() === (b ?? "").trim().toLowerCase();

/** The row colours that do not merely repeat the old shared colour. */
export function withoutColor(map: Readonly<Record<string, string>>, old: string | null | undefined): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [id, colour] of Object.entries(map)) if (!same(colour, old)) out[id] = colour;
  return out;
}

export const BAR_PAIRS = [
  ["■", "□", "barSquares"],
  ["█", "░", "barBlocks"],
  ["━", "─", "barLines"],
  ["●", "○", "barDots"],
  ["▰", "▱", "barPills"],
  ["#", "-", "barClassic"],
] as const;

export const BAR_BRACKETS = [
  ["", "", "none"],
  ["[ ", " ]", "[ … ]"],
  ["| ", " |", "| … |"],
  ["( ", " )", "( … )"],
] as const;

export const BAR_WIDTHS = [8, 10, 15, 20] as const;

export interface ShownBarStyle {
  elapsed: string;
  total: string;
  width: number;
  borderLeft: string;
  borderRight: string;
}

export function shownBarStyle(style: BarStyle | null): ShownBarStyle {
  return {
    elapsed: style?.elapsed ?? "■",
    total: style?.total ?? "□",
    width: style?.width ?? 10,
    borderLeft: style?.border_left ?? "[ ",
    borderRight: style?.border_right ?? " ]",
  };
}

/** The whole bar style as saved: the current fields (defaults where unset) overlaid with the change. */
export function barStyleSave(style: BarStyle | null, change: Partial<BarStyle>): BarStyle {
  return {
    elapsed: style?.elapsed ?? "■",
    total: style?.total ?? "□",
    width: style?.width ?? 10,
    border_left: style?.border_left ?? null,
    border_right: style?.border_right ?? null,
    color_elapsed: style?.color_elapsed ?? null,
    color_total: style?.color_total ?? null,
    color_border: style?.color_border ?? null,
    ...change,
  };
}

export const EMPTY_BAR_STYLE: BarStyle = NO_BAR_STYLE;

export const EXTRA_KEYS = [
  "key_language",
  "size_binary_prefix",
  "size_ndigits",
  "space_before_unit",
  "trailing_zeros",
  "disk_health",
  "show_empty_ram_slots",
  "show_all_ips",
] as const;

const EXTRA_TEXT_KEYS = new Set(["key_language", "size_binary_prefix", "space_before_unit", "trailing_zeros"]);

/** An extra with its unset value filled in the way the backend reads it. */
export function extraValue(extras: FetchExtras | null, key: (typeof EXTRA_KEYS)[number]): string | number | boolean {
  const v = extras?.[key];
  if (v !== undefined) return v;
  if (EXTRA_TEXT_KEYS.has(key)) return "";
  return key === "size_ndigits" ? -1 : false;
}

/** The row-texts save of the reset, or null when the row texts already match the baseline. */
export function resetRowTexts(
  design: Pick<WorkingDesign, "itemLabels" | "itemIcons">,
  baseline: Pick<WorkingDesign, "itemLabels" | "itemIcons">,
): { itemLabels: Record<string, string> | null; itemIcons: Record<string, string> | null } | null {
  const differs = JSON.stringify(design.itemLabels) !== JSON.stringify(baseline.itemLabels) ||
    JSON.stringify(design.itemIcons) !== JSON.stringify(baseline.itemIcons);
  if (!differs) return null;
  const restore = (now: Record<string, string>, base: Record<string, string>) => {
    const out: Record<string, string> = {};
    for (const id of Object.keys(now)) out[id] = base[id] ?? "";
    Object.assign(out, base);
    return Object.keys(out).length > 0 ? out : null;
  };
  return { itemLabels: restore(design.itemLabels, baseline.itemLabels), itemIcons: restore(design.itemIcons, baseline.itemIcons) };
}

/** The fastfetch save of the reset: every basic and styling field of the baseline. */
export function resetFastfetchFields(b: WorkingDesign): Record<string, unknown> {
  return {
    showSysinfo: b.showSysinfo,
    runAtStart: b.runAtStart,
    sysinfoStyle: b.sysinfoStyle,
    sysinfoColor: b.sysinfoColorOwn ? b.sysinfoColor : "",
    sysinfoValueColor: b.valueColor ?? "",
    showSysinfoIcons: b.showSysinfoIcons,
    sysinfoSeparator: b.sysinfoSeparatorOwn ? b.sysinfoSeparator : "",
    alignValues: b.alignValues,
    alignGap: b.alignGap,
    showTemps: b.showTemps,
    barTrafficLight: b.barTrafficLight,
    barMode: b.barModeOwn ? b.barMode : "",
    barStyle: b.barStyle ? { ...b.barStyle } : { ...EMPTY_BAR_STYLE },
    groupBox: b.groupBox,
    groupTitles: [...b.groupTitles],
    groupColors: [...b.groupColors],
    itemKeyColors: { ...b.itemKeyColors },
    itemValueColors: { ...b.itemValueColors },
    treePrefixes: b.treePrefixes,
    sysinfoModules: b.sysinfoModules ? [...b.sysinfoModules] : null,
  };
}

/** The extras save of the reset, or null when no extra differs. */
export function resetExtras(design: WorkingDesign, baseline: WorkingDesign): Record<string, unknown> | null {
  const differs = EXTRA_KEYS.some((k) => extraValue(design.ffExtras, k) !== extraValue(baseline.ffExtras, k));
  if (!differs) return null;
  const out: Record<string, unknown> = {};
  for (const k of EXTRA_KEYS) out[k] = extraValue(baseline.ffExtras, k);
  return out;
}
