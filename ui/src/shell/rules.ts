// The shell's decisions that need no screen: which terminal to start with, the symbol font's
// CSS value, the zones' display states, the banner's count and the sample-data flag.
import { isObject, str } from "../design/values";

export interface CatalogueTerminal {
  id: string;
  name: string;
  installed: boolean;
}

export const DEFAULT_TERMINAL = "kitty";

function terminalsOf(catalogue: unknown): CatalogueTerminal[] {
  if (!isObject(catalogue) || !Array.isArray(catalogue.terminals)) return [];
  return catalogue.terminals.filter(isObject).map((t) => ({
    id: String(t.id ?? ""),
    name: String(t.name ?? ""),
    installed: t.installed === true,
  }));
}

export const catalogueTerminals = terminalsOf;

/** The chosen terminal's name: the catalogue's, else the working design's, else its id. */
export function chosenTerminalName(catalogue: unknown, terminalId: string, designTerminal?: string | null): string {
  return terminalsOf(catalogue).find((t) => t.id === terminalId)?.name ?? designTerminal ?? terminalId;
}

/**
 * The terminal the page starts with: the one the status found (by name, ignoring case), else
 * the first installed one, else kitty. A found name the catalogue lacks keeps kitty, even when
 * others are installed: the user runs a terminal the page cannot serve.
 */
export function chooseTerminal(status: unknown, catalogue: unknown): string {
  const terminals = terminalsOf(catalogue);
  const s = isObject(status) ? status : {};
  const found = str(s.terminal_name);
  if (s.terminal_found === true && found !== null) {
    const match = terminals.find((t) => t.name.toLowerCase() === found.toLowerCase());
    return match ? match.id : DEFAULT_TERMINAL;
  }
  return terminals.find((t) => t.installed)?.id ?? DEFAULT_TERMINAL;
}

/** The family as a quoted CSS value; characters that could leave the quotes are dropped. */
export function symbolFontValue(family: string): string | null {
  const clean = family.replace(/['"\\;{}(),]/g, "").trim();
  return clean === "" ? null : `'${clean}'`;
}

export const SYMBOL_FONT_VARIABLE = "--zw-symbol-font";

export function applySymbolFont(family: unknown, root: HTMLElement = document.documentElement): void {
  const value = typeof family === "string" ? symbolFontValue(family) : null;
  if (value === null) root.style.removeProperty(SYMBOL_FONT_VARIABLE);
  else root.style.setProperty(SYMBOL_FONT_VARIABLE, value);
}


export interface SyncZone {
  zone: string;
  state: string;
  drifted_files: string[];
  /** The files the zone is written to; zones that share one are told apart by the page. */
  files?: string[];
}

export type SyncZones = Record<string, SyncZone>;

export function keyedZones(reply: unknown): SyncZones | null {
  if (!isObject(reply) || !Array.isArray(reply.zones)) return null;
  const out: SyncZones = {};
  for (const z of reply.zones) {
    if (!isObject(z) || typeof z.zone !== "string") continue;
    out[z.zone] = {
      zone: z.zone,
      state: str(z.state) ?? "unknown",
      drifted_files: Array.isArray(z.drifted_files) ? z.drifted_files.filter((f): f is string => typeof f === "string") : [],
      files: Array.isArray(z.files) ? z.files.filter((f): f is string => typeof f === "string") : [],
    };
  }
  return out;
}

/** The sync zone behind one of the page's zone ids, or none. */
export function syncZoneOf(zoneId: string): string | null {
  if (zoneId === "background") return "window";
  if (zoneId === "font-cursor") return "font";
  if (zoneId === "logo" || zoneId === "sysinfo" || zoneId === "prompt") return zoneId;
  if (zoneId.startsWith("seg-")) return "prompt";
  return null;
}

/** The key inside "statusLine" that describes a zone's sync state. */
export function zoneDisplayStatus(state: string, appliedThisSession: boolean): string {
  switch (state) {
    case "not_installed":
      return "notInstalled";
    case "drifted":
      return "external";
    case "draft_changed":
      return "draft";
    case "in_sync":
      return appliedThisSession ? "applied" : "same";
    default:
      return "unknown";
  }
}

/** Every drifted file once, in the order first seen. */
export function driftedUnion(zoneSets: ReadonlyArray<SyncZones | null | undefined>): string[] {
  const seen = new Set<string>();
  for (const zones of zoneSets) for (const z of Object.values(zones ?? {})) for (const f of z.drifted_files) seen.add(f);
  return [...seen];
}

const countOf = (v: unknown) => (Array.isArray(v) ? v.length : 0);

/** Interrupted changes in a scan reply: a list, or the three groups of the report. */
export function interruptedCount(reply: unknown): number | null {
  if (Array.isArray(reply)) return reply.length;
  if (!isObject(reply)) return null;
  return countOf(reply.candidates) + countOf(reply.unreadable) + countOf(reply.damaged_journals);
}

export const SAMPLE_DATA_KEY = "zarnwick.preview.sampleData";

export type MaybeStorage = Pick<Storage, "getItem" | "setItem"> | null | undefined;

function pageStorage(): MaybeStorage {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** A stored on/off flag: "1" is on; a missing key or a refused storage reads as off. */
export function readStoredFlag(key: string, storage: MaybeStorage = pageStorage()): boolean {
  try {
    return storage?.getItem(key) === "1";
  } catch {
    return false;
  }
}

/** Stores a flag as "1" or "0"; when the storage refuses, the flag lives only as long as the page. */
export function writeStoredFlag(key: string, on: boolean, storage: MaybeStorage = pageStorage()): void {
  try {
    storage?.setItem(key, on ? "1" : "0");
  } catch {
    // Not remembered; the flag still works for this page's life.
  }
}

export const readSampleData = (storage: MaybeStorage = pageStorage()) => readStoredFlag(SAMPLE_DATA_KEY, storage);
export const writeSampleData = (on: boolean, storage: MaybeStorage = pageStorage()) =>
  writeStoredFlag(SAMPLE_DATA_KEY, on, storage);

/** Local time as "HH:MM", the timeline's label. */
export function timeLabel(now: Date = new Date()): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(now.getHours())}:${two(now.getMinutes())}`;
}

export interface ThemePair {
  light_design_id: string | null;
  dark_design_id: string | null;
  follow_system: boolean;
  detected_system_scheme: string | null;
}

/**
 * The stored light/dark pair as the screens use it: an id whose design was deleted meanwhile
 * counts as none (the backend reports it as stored). None while no pair is known.
 */
export function knownThemePair(pair: unknown, myDesigns: ReadonlyArray<{ id: string }>): ThemePair | null {
  if (!isObject(pair)) return null;
  const ids = new Set(myDesigns.map((d) => d.id));
  const known = (v: unknown) => (typeof v === "string" && ids.has(v) ? v : null);
  return {
    light_design_id: known(pair.light_design_id),
    dark_design_id: known(pair.dark_design_id),
    follow_system: pair.follow_system === true,
    detected_system_scheme: str(pair.detected_system_scheme),
  };
}

/** Which side of the pair a design is, or none. */
export function pairSideOf(pair: ThemePair | null, designId: string | null | undefined): "light" | "dark" | null {
  if (!pair || !designId) return null;
  if (designId === pair.light_design_id) return "light";
  if (designId === pair.dark_design_id) return "dark";
  return null;
}
