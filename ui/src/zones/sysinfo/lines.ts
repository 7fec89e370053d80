// The rules of the system-information line list. Each change returns the list to save, or null
// when the change would leave nothing to save (the zone then drops it).
import { sampleModules, type WorkingDesign } from "../../design";

export const BREAK = "break";
export const DISK = "disk";
export const DISK_PREFIX = "disk:";

export const DENSITIES = ["kompakt", "standard", "ausführlich"] as const;

export type Category = "all" | "disks" | "hardware" | "network" | "devices" | "system";
export const CATEGORIES: readonly Category[] = ["all", "disks", "hardware", "network", "devices", "system"];

const CATEGORY_MEMBERS: Record<Exclude<Category, "all" | "system">, readonly string[]> = {
  disks: ["disk", "physicaldisk", "diskio", "btrfs", "zpool", "swap", "memory", "physicalmemory"],
  hardware: [
    "cpu", "cpuusage", "cpucache", "gpu", "board", "bios", "chassis", "battery", "poweradapter",
    "tpm", "loadavg", "processes", "topcpu", "topmem", "opengl", "opencl", "vulkan", "host",
  ],
  network: ["localip", "publicip", "wifi", "netio", "dns", "bluetooth", "bluetoothradio"],
  devices: ["display", "monitor", "brightness", "sound", "media", "player", "camera", "gamepad", "mouse", "keyboard"],
};

/** The category of a line id; anything not listed is `system`. */
export function categoryOf(id: string): Exclude<Category, "all"> {
  const lower = id.toLowerCase();
  for (const [category, members] of Object.entries(CATEGORY_MEMBERS)) {
    if (members.includes(lower)) return category as Exclude<Category, "all">;
  }
  return "system";
}

export const isDiskLine = (id: string) => id.startsWith(DISK_PREFIX);

/** The design's own list when it has one, else its density's. */
export function effectiveLines(design: Pick<WorkingDesign, "sysinfoModules" | "sysinfoStyle">): string[] {
  const own = design.sysinfoModules;
  return own && own.length > 0 ? [...own] : [...sampleModules(design.sysinfoStyle)];
}

const isInner = (list: readonly string[], i: number) => list[i] === BREAK && i > 0 && i < list.length - 1;

export function blockCount(list: readonly string[]): number {
  let count = 1;
  for (let i = 0; i < list.length; i++) if (isInner(list, i)) count++;
  return count;
}

/** The block an inner separator opens (1 for the first), or null for a leading or trailing one. */
export function separatorBlock(list: readonly string[], index: number): number | null {
  if (!isInner(list, index)) return null;
  let n = 0;
  for (let i = 0; i <= index; i++) if (isInner(list, i)) n++;
  return n;
}

/** Adding a line: the plain disk line and the single-disk lines exclude each other. */
export function addLine(list: readonly string[], id: string): string[] {
  let out = [...list];
  if (id === DISK) out = out.filter((x) => !isDiskLine(x));
  else if (isDiskLine(id)) out = out.filter((x) => x !== DISK);
  if (!out.includes(id)) out.push(id);
  return out;
}

/** A separator goes into the middle of the last run of two or more lines, else at the end. */
export function addSeparator(list: readonly string[]): string[] {
  const runs: { start: number; length: number }[] = [];
  let start = 0;
  for (let i = 0; i <= list.length; i++) {
    if (i === list.length || list[i] === BREAK) {
      runs.push({ start, length: i - start });
      start = i + 1;
    }
  }
  const out = [...list];
  for (let r = runs.length - 1; r >= 0; r--) {
    if (runs[r].length >= 2) {
      out.splice(runs[r].start + Math.floor(runs[r].length / 2), 0, BREAK);
      return out;
    }
  }
  out.push(BREAK);
  return out;
}

const nonEmpty = (list: string[]) => (list.length > 0 ? list : null);

/** Switching a line off removes every occurrence of it. */
export const removeId = (list: readonly string[], id: string): string[] | null => nonEmpty(list.filter((x) => x !== id));

export function removeAt(list: readonly string[], index: number): string[] | null {
  if (index < 0 || index >= list.length) return null;
  return nonEmpty(list.filter((_, i) => i !== index));
}

/** Swaps an entry with its neighbour; null at the ends. */
export function moveEntry(list: readonly string[], index: number, direction: -1 | 1): string[] | null {
  const other = index + direction;
  if (index < 0 || index >= list.length || other < 0 || other >= list.length) return null;
  const out = [...list];
  [out[index], out[other]] = [out[other], out[index]];
  return out;
}

/** Takes an entry out and puts it at the target; null for the same place or outside the list. */
export function dragEntry(list: readonly string[], from: number, to: number): string[] | null {
  if (from === to || from < 0 || to < 0 || from >= list.length || to >= list.length) return null;
  const out = [...list];
  const [moved] = out.splice(from, 1);
  out.splice(to, 0, moved);
  return out;
}

/** A per-block list (titles, colours) with one entry put at `index`. */
export function blockList(current: readonly string[], blocks: number, index: number, value: string, fill: (i: number) => string = (i) => current[i] ?? ""): string[] {
  const length = Math.max(blocks, index + 1);
  const out: string[] = [];
  for (let i = 0; i < length; i++) out.push(i === index ? value : fill(i));
  return out;
}

export interface CatalogueModule {
  id: string;
  label: string;
  ff_key: string;
  icon?: string | null;
  has_key?: boolean;
}

/** Modules that can still be added: not in the list, and no plain disk line beside single disks. */
export function addableModules<M extends CatalogueModule>(modules: readonly M[], list: readonly string[]): M[] {
  const present = new Set(list);
  const singleDisks = list.some(isDiskLine);
  return modules.filter((m) => !present.has(m.id) && !(singleDisks && m.id === DISK));
}

/** What the matrix shows: a search across every category, else the chosen category. */
export function shownModules<M extends CatalogueModule>(
  addable: readonly M[],
  search: string,
  category: Category,
  displayName: (m: M) => string,
): M[] {
  const needle = search.trim().toLowerCase();
  if (needle !== "") {
    return addable.filter((m) =>
      [displayName(m), m.label, m.id, m.ff_key].some((text) => (text ?? "").toLowerCase().includes(needle)),
    );
  }
  return category === "all" ? [...addable] : addable.filter((m) => categoryOf(m.id) === category);
}

export function categoryCounts(addable: readonly CatalogueModule[]): Record<Category, number> {
  const counts: Record<Category, number> = { all: addable.length, disks: 0, hardware: 0, network: 0, devices: 0, system: 0 };
  for (const m of addable) counts[categoryOf(m.id)]++;
  return counts;
}

/** Rows that carry a value: every line but separators and the colour blocks. */
export const valueRows = (list: readonly string[]) => list.filter((id) => id !== BREAK && id !== "colors");

/** Rows that print a key: value rows whose module does not say it has none. */
export function keyRows(list: readonly string[], modules: readonly CatalogueModule[]): string[] {
  const byId = new Map(modules.map((m) => [m.id, m]));
  return valueRows(list).filter((id) => byId.get(id)?.has_key !== false);
}
