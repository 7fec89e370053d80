// The system-information column as data: which rows, with which keys, values, bars and colours.
import {
  barPercent,
  diskKeyLabel,
  fixedWidthLabel,
  moduleValue,
  rowOf,
  sampleColorRows,
  sampleModules,
  shortDiskName,
  splitRowId,
  UNKNOWN_VALUE,
  type MachineDisk,
  type MachineValues,
  type WorkingDesign,
} from "../design";
import type { FetchModuleInfo } from "./moduleInfo";
import { clamp, displayWidth, padToWidth, terminalWidthsFor } from "./text";
import { percentInValue, rewriteSizeUnits, trafficLightColor, withoutPercent, withTemperature } from "./values";

const LONG_KEY_NAMES: Record<string, string> = {
  de: "Desktop Environment",
  wm: "Window Manager",
  top: "Top Processes",
  btrfs: "BTRFS",
  wifi: "Wi-Fi",
  netio: "Network I/O",
  lm: "Login Manager",
};

export interface Bar {
  left: string;
  elapsed: string;
  rest: string;
  right: string;
  elapsedColor: string | null;
  totalColor: string | null;
  borderColor: string | null;
  /** A space after the bar, before the value. */
  spaced: boolean;
}

export interface SysEntry {
  kind: "entry";
  id: string;
  base: string;
  group: number;
  /** Key parts; none for an entry without a key. */
  key: { prefix: string; icon: string; label: string; padding: string } | null;
  keyColor: string;
  valueColor: string;
  value: string | null;
  bar: Bar | null;
}

export type SysItem = SysEntry | { kind: "break" } | { kind: "colors"; group: number; colors: string[] };

export interface SysinfoInputs {
  design: WorkingDesign;
  modules: FetchModuleInfo[];
  machine: MachineValues | null;
  terminalName: string;
}

/** The module list, with disks and multi-row modules spread out when machine values exist. */
export function moduleList(design: WorkingDesign, machine: MachineValues | null): string[] {
  const list = design.sysinfoModules && design.sysinfoModules.length > 0 ? design.sysinfoModules : [...sampleModules(design.sysinfoStyle)];
  if (!machine) return list;
  return list.flatMap((id) => {
    if (id === "disk") return machine.disks.map((_, i) => `disk#${i}`);
    const rows = machine.rows[id];
    return rows && rows.length > 0 ? rows.map((_, i) => `${id}#${i}`) : [id];
  });
}

function diskOf(machine: MachineValues | null, base: string, index: number | null): MachineDisk | null {
  if (!machine) return null;
  if (base.startsWith("disk:")) return machine.disks.find((d) => d.mountpoint === base.slice(5)) ?? null;
  if (base === "disk" && index !== null) return machine.disks[index] ?? null;
  return null;
}

const cleanUserLabel = (label: string | undefined) => (label ?? "").replace(/^[\s├└]+/, "").trim();
const orNull = (s: string | null | undefined) => (s ? s : null);

export function sysinfoItems({ design, modules, machine, terminalName }: SysinfoInputs): SysItem[] {
  const ids = moduleList(design, machine);
  const d = design;

  // Tree prefixes follow each entry's place in its group.
  const place: Array<{ group: number; first: boolean; last: boolean }> = [];
  let group = 0;
  let inGroup = 0;
  ids.forEach((id, i) => {
    if (id === "break") {
      if (inGroup > 0) group++;
      inGroup = 0;
      place.push({ group, first: false, last: false });
      return;
    }
    const last = i === ids.length - 1 || ids[i + 1] === "break";
    place.push({ group, first: inGroup === 0, last });
    inGroup++;
  });

  const longNamesAllowed = !d.alignValues && !d.treePrefixes && !d.showSysinfoIcons;
  const items: SysItem[] = ids.map((id, i) => {
    if (id === "break") return { kind: "break" };
    const { group: g, first, last } = place[i];
    if (id === "colors") return { kind: "colors", group: g, colors: sampleColorRows(d.ansi) };
    const { base, index } = splitRowId(id);
    const module = modules.find((m) => m.id === (base.startsWith("disk:") ? "disk" : base));
    const hasKey = base === "terminal" || base === "terminalfont" || module?.has_key !== false;
    const disk = diskOf(machine, base, index);
    const row = machine && index !== null && base !== "disk" ? rowOf(machine, id) : null;

    const userIcon = d.itemIcons[base];
    const icon = userIcon || (d.showSysinfoIcons ? module?.icon ?? "" : "");
    let diskLabel: string | null = null;
    if (disk) {
      const inner = disk.label || disk.mountpoint;
      diskLabel = d.alignValues && shortDiskName(disk.mountpoint) === null ? `Disk ${fixedWidthLabel(inner)}` : diskKeyLabel(disk);
    }
    let label =
      orNull(cleanUserLabel(d.itemLabels[base])) ??
      (base === "terminal" ? "Terminal" : base === "terminalfont" ? "Terminal Font" : null) ??
      diskLabel ??
      (longNamesAllowed && !userIcon ? LONG_KEY_NAMES[base] ?? null : null) ??
      orNull(module?.ff_key) ??
      orNull(module?.label) ??
      base;
    if (row) label += d.alignValues ? ` ${fixedWidthLabel(row.name)}` : ` (${row.name})`;
    const prefix = d.treePrefixes && !first ? (last ? "└" : "├") : "";

    let raw: string;
    if (base === "terminal") raw = terminalName.toLowerCase();
    else if (base === "terminalfont") raw = `${d.fontFamily} (${d.fontSize}pt)`;
    else if (machine && index !== null) raw = rowOf(machine, id)?.value ?? UNKNOWN_VALUE;
    else if (machine) raw = moduleValue(machine, id);
    else raw = module?.val || UNKNOWN_VALUE;

    const pct = (machine ? barPercent(machine, id) : null) ?? percentInValue(raw) ?? module?.pct ?? null;
    const barShown = pct !== null && raw !== UNKNOWN_VALUE && (d.barMode === "bar" || d.barMode === "bar_and_number");
    let value = d.barMode === "off" || d.barMode === "bar" ? withoutPercent(raw) : raw;
    value = rewriteSizeUnits(value, d.ffExtras);
    if (d.showTemps) value = withTemperature(base, value);

    let bar: Bar | null = null;
    if (barShown) {
      const s = d.barStyle;
      const width = clamp(Math.round(s?.width ?? 10), 1, 40);
      const p = clamp(pct, 0, 100);
      const filled = Math.round((p / 100) * width);
      bar = {
        left: s?.border_left ?? "[ ",
        elapsed: (s?.elapsed ?? "■").repeat(filled),
        rest: (s?.total ?? "-").repeat(width - filled),
        right: s?.border_right ?? " ]",
        elapsedColor: s?.color_elapsed ?? (d.barTrafficLight ? trafficLightColor(p) : null),
        totalColor: s?.color_total ?? null,
        borderColor: s?.color_border ?? null,
        spaced: d.barMode === "bar_and_number",
      };
    }

    const keyColor = d.itemKeyColors[base] ?? d.sysinfoColor;
    const ownValueColor = d.itemValueColors[base] ?? d.valueColor;
    return {
      kind: "entry",
      id,
      base,
      group: g,
      key: hasKey ? { prefix, icon, label, padding: "" } : null,
      keyColor,
      valueColor: hasKey ? ownValueColor ?? d.fg : ownValueColor ?? keyColor,
      value: bar && d.barMode === "bar" ? null : value,
      bar,
    };
  });

  if (d.alignValues) {
    const entries = items.filter((x): x is SysEntry => x.kind === "entry" && x.key !== null);
    // Keys line up in the columns of the terminal the draft is for.
    const widths = terminalWidthsFor(d.terminalId ?? "");
    const widest = Math.max(0, ...entries.map((e) => displayWidth(keyText(e), widths)));
    const column = widest + clamp(Math.round(d.alignGap), 0, 8);
    for (const e of entries) e.key!.padding = padToWidth("", column - displayWidth(keyText(e), widths), widths);
  }
  return items;
}

/** The key as printed, without the padding of aligned values. */
export function keyText(e: SysEntry): string {
  if (!e.key) return "";
  const { prefix, icon, label } = e.key;
  return prefix + icon + (icon && label ? " " : "") + label;
}

export function barText(b: Bar): string {
  return b.left + b.elapsed + b.rest + b.right + (b.spaced ? " " : "");
}

/** The whole row as text, for widths and for reading it back. */
export function entryText(e: SysEntry, separator: string): string {
  const key = e.key ? keyText(e) + e.key.padding + separator : "";
  return key + (e.bar ? barText(e.bar) : "") + (e.value ?? "");
}
