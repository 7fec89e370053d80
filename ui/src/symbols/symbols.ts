// The symbol browser's data: the Nerd Fonts glyph names parsed into records, and the search
// over them by English or German words, code point or pasted glyph.

export interface SymbolRecord {
  codepoint: number;
  /** The full name as the table writes it, e.g. "md-timer_sync". */
  name: string;
  lower: string;
  /** The lower-case name split at every "-" and "_"; the class prefix is a word too. */
  words: string[];
}

export interface SymbolData {
  all: SymbolRecord[];
  popular: SymbolRecord[];
}

export interface SymbolSearchResult {
  results: SymbolRecord[];
  total: number;
}

export const SEARCH_LIMIT = 120;

/** German words and the English words the table's names use for them. */
export const GERMAN_SYNONYMS: Readonly<Record<string, readonly string[]>> = {
  ordner: ["folder", "directory"],
  verzeichnis: ["folder", "directory"],
  zweig: ["branch"],
  haus: ["home", "house"],
  zuhause: ["home", "house"],
  uhr: ["clock", "time"],
  zeit: ["clock", "time", "timer"],
  sanduhr: ["hourglass", "timer_sand"],
  kalender: ["calendar"],
  datum: ["calendar"],
  benutzer: ["user", "account", "person"],
  nutzer: ["user", "account", "person"],
  person: ["user", "account", "person"],
  prozessor: ["cpu", "chip", "processor"],
  chip: ["cpu", "chip"],
  speicher: ["memory", "ram", "database", "harddisk"],
  arbeitsspeicher: ["memory", "ram"],
  festplatte: ["harddisk", "hdd", "disk"],
  laufwerk: ["harddisk", "hdd", "disk", "drive"],
  akku: ["battery"],
  batterie: ["battery"],
  netz: ["network", "wifi", "ethernet", "lan"],
  netzwerk: ["network", "wifi", "ethernet", "lan"],
  wlan: ["wifi", "wireless"],
  internet: ["globe", "web", "earth"],
  welt: ["globe", "earth", "world"],
  fenster: ["window"],
  bildschirm: ["monitor", "desktop", "display", "screen"],
  monitor: ["monitor", "desktop", "display"],
  tastatur: ["keyboard"],
  maus: ["mouse"],
  grafik: ["gpu", "expansion_card", "graphics"],
  grafikkarte: ["gpu", "expansion_card"],
  pfeil: ["arrow", "chevron", "caret"],
  rechts: ["right"],
  links: ["left"],
  oben: ["up"],
  unten: ["down"],
  stern: ["star"],
  herz: ["heart"],
  blitz: ["bolt", "lightning", "flash", "zap"],
  haken: ["check"],
  ok: ["check"],
  warnung: ["warning", "alert", "exclamation"],
  fehler: ["error", "bug", "xmark", "close"],
  kreuz: ["xmark", "close", "times", "cross"],
  schloss: ["lock"],
  schlüssel: ["key"],
  schluessel: ["key"],
  paket: ["package", "archive", "box", "cube"],
  würfel: ["cube"],
  wolke: ["cloud"],
  sonne: ["sun", "sunny"],
  mond: ["moon"],
  wetter: ["weather"],
  musik: ["music", "note"],
  kamera: ["camera"],
  bild: ["image", "picture", "photo"],
  datei: ["file"],
  dokument: ["file", "document"],
  drucker: ["printer", "print"],
  suche: ["search", "magnify"],
  lupe: ["search", "magnify"],
  einstellungen: ["gear", "cog", "settings", "tune"],
  zahnrad: ["gear", "cog"],
  werkzeug: ["wrench", "tool", "hammer"],
  pinsel: ["paintbrush", "brush"],
  farbe: ["palette", "paint", "color"],
  schrift: ["font", "format"],
  befehl: ["terminal", "console", "prompt"],
  konsole: ["terminal", "console"],
  pinguin: ["tux", "penguin", "linux"],
  server: ["server"],
  telefon: ["phone"],
  handy: ["cellphone", "mobile", "phone"],
  brief: ["mail", "envelope", "email"],
  post: ["mail", "envelope"],
  glocke: ["bell"],
  flamme: ["fire", "flame"],
  feuer: ["fire", "flame"],
  kaffee: ["coffee"],
  spiel: ["gamepad", "game", "controller"],
  kreis: ["circle"],
  quadrat: ["square"],
  dreieck: ["triangle"],
  trenner: ["divider", "separator"],
  trennzeichen: ["divider", "separator"],
  halbkreis: ["half_circle"],
};

const HEX = /^[0-9a-f]+$/;

function record(codepoint: number, name: string): SymbolRecord {
  const lower = name.toLowerCase();
  return { codepoint, name, lower, words: lower.split(/[-_]/) };
}

export function parseSymbolRows(rowsText: string, popularText: string): SymbolData {
  const all: SymbolRecord[] = [];
  const byCodepoint = new Map<number, SymbolRecord>();
  for (const line of rowsText.split("\n")) {
    const space = line.indexOf(" ");
    if (space <= 0) continue;
    const hex = line.slice(0, space);
    if (!HEX.test(hex.toLowerCase())) continue;
    const entry = record(Number.parseInt(hex, 16), line.slice(space + 1).trim());
    all.push(entry);
    if (!byCodepoint.has(entry.codepoint)) byCodepoint.set(entry.codepoint, entry);
  }
  const popular: SymbolRecord[] = [];
  for (const piece of popularText.split(/\s+/)) {
    if (!HEX.test(piece.toLowerCase())) continue;
    const entry = byCodepoint.get(Number.parseInt(piece, 16));
    if (entry) popular.push(entry);
  }
  return { all, popular };
}

const CODE_QUERY = /^(?:u\+|0x)?([0-9a-f]{4,5})$/;

function withCodepoint(data: SymbolData, codepoint: number, limit: number): SymbolSearchResult {
  const found = data.all.filter((entry) => entry.codepoint === codepoint);
  return { results: found.slice(0, limit), total: found.length };
}

/** 3 for a whole word, 2 for a word's beginning, 1 anywhere in the name, else 0. */
function termScore(entry: SymbolRecord, term: string): number {
  // Most names lack the term altogether: one search of the name settles them.
  if (!entry.lower.includes(term)) return 0;
  let score = 1;
  for (const word of entry.words) {
    if (word === term) return 3;
    if (word.startsWith(term)) score = 2;
  }
  return score;
}

export function searchSymbols(data: SymbolData, query: string, limit = SEARCH_LIMIT): SymbolSearchResult {
  const trimmed = query.trim();
  const lower = trimmed.toLowerCase();
  if (!lower) return { results: data.popular.slice(0, limit), total: data.popular.length };

  const chars = [...trimmed];
  if (chars.length === 1 && trimmed.codePointAt(0)! >= 0x2000) return withCodepoint(data, trimmed.codePointAt(0)!, limit);

  const code = CODE_QUERY.exec(lower);
  if (code) {
    const found = withCodepoint(data, Number.parseInt(code[1], 16), limit);
    if (found.total > 0) return found;
  }

  const terms = lower
    .split(/[\s_-]+/)
    .filter((word) => word.length > 0)
    .map((word) => [word, ...(GERMAN_SYNONYMS[word] ?? [])]);
  const matches: Array<{ entry: SymbolRecord; score: number; index: number }> = [];
  const all = data.all;
  records: for (let index = 0; index < all.length; index++) {
    const entry = all[index];
    let score = 0;
    for (const candidates of terms) {
      let best = 0;
      for (let c = 0; c < candidates.length && best < 3; c++) {
        const value = termScore(entry, candidates[c]);
        if (value > best) best = value;
      }
      if (best === 0) continue records;
      score += best;
    }
    matches.push({ entry, score, index });
  }
  matches.sort((a, b) => b.score - a.score || a.entry.name.length - b.entry.name.length || a.index - b.index);
  return { results: matches.slice(0, limit).map((match) => match.entry), total: matches.length };
}

/** "U+" and at least four upper-case hexadecimal digits. */
export function codepointLabel(codepoint: number): string {
  return `U+${codepoint.toString(16).toUpperCase().padStart(4, "0")}`;
}

/** The name after the class prefix, with spaces between its words. */
export function symbolDisplayName(name: string): string {
  const dash = name.indexOf("-");
  return (dash < 0 ? name : name.slice(dash + 1)).replaceAll("_", " ");
}

export function symbolClass(name: string): string {
  const dash = name.indexOf("-");
  return dash < 0 ? "" : name.slice(0, dash);
}

export function glyphOf(entry: SymbolRecord): string {
  return String.fromCodePoint(entry.codepoint);
}

export interface SymbolModule {
  NERD_SYMBOL_ROWS: string;
  NERD_POPULAR: string;
}

export interface SymbolDataLoader {
  /** The parsed data; the module is fetched and parsed at the first call only. */
  load(): Promise<SymbolData>;
  /** The data once loaded, for a caller that must not wait a turn. */
  loaded(): SymbolData | null;
  /** How often the table was parsed. */
  parses(): number;
}

export function createSymbolDataLoader(importModule: () => Promise<SymbolModule>): SymbolDataLoader {
  let pending: Promise<SymbolData> | null = null;
  let data: SymbolData | null = null;
  let parses = 0;
  return {
    load() {
      if (!pending) {
        const attempt = importModule().then((module) => {
          parses += 1;
          data = parseSymbolRows(module.NERD_SYMBOL_ROWS, module.NERD_POPULAR);
          return data;
        });
        pending = attempt;
        // A failed load is forgotten, so the next opening tries again.
        attempt.catch(() => {
          if (pending === attempt) pending = null;
        });
      }
      return pending;
    },
    loaded: () => data,
    parses: () => parses,
  };
}

export const symbolData = createSymbolDataLoader(() => import("virtual:nerdSymbolData"));

export function loadSymbolData(): Promise<SymbolData> {
  return symbolData.load();
}
