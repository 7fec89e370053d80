// Turns the Nerd Fonts glyph-name list into the symbol browser's data module: one row per code
// point ("e0a0 pl-branch"), sorted by code point, plus the glyphs offered before the user types.
import { readFileSync } from "node:fs";

/** The glyphs shown before the user types, in order. */
export const POPULAR_CODEPOINTS =
  "f07b f07c f015 e725 e0a0 f418 f126 f007 f017 f4bc f2db f035b f0a0 f02ca f240 f1eb f120 f17c f31a f303 " +
  "f385 f30a f31b f306 f314 f312 f313 f108 f0379 f11c f08ae f00c f00d f071 f140b f005 f004 f023 f084 f1b2 " +
  "e7a8 e73c e74e f09b e7b0 f013 f03d6 f0c2 f001 f061 f054 e0b0 e0b2 e0b6 e0b4 f073 f0ac f233 f03d8 f1fc " +
  "f031 f0150 f051f f121";

const NAME = /^[a-z0-9]+-[A-Za-z0-9_]+$/;
const CODE = /^[0-9a-f]{4,5}$/;

/**
 * The rows text. The list names some code points several times (aliases within a set, and a few
 * glyphs two sets share); the name listed last in the file is kept. The file lists its names
 * sorted, so where two sets share a glyph the later set's name stands (seti over custom,
 * indentation over indent), and within a set the later alias.
 */
export function symbolRows(glyphNamesJson: string): string {
  const list = JSON.parse(glyphNamesJson) as Record<string, { code?: unknown }>;
  const byCode = new Map<number, string>();
  for (const [name, entry] of Object.entries(list)) {
    if (name === "METADATA") continue;
    const code = typeof entry?.code === "string" ? entry.code.toLowerCase() : "";
    if (!NAME.test(name) || !CODE.test(code)) throw new Error(`glyph list: unexpected entry ${JSON.stringify(name)}`);
    byCode.set(Number.parseInt(code, 16), name);
  }
  return [...byCode.entries()]
    .sort(([a], [b]) => a - b)
    .map(([code, name]) => `${code.toString(16).padStart(4, "0")} ${name}`)
    .join("\n");
}

/** The MIT notice of the list, cut from the project's licence file. */
export function mitNotice(licence: string): string {
  const start = licence.indexOf("The MIT License (MIT)");
  const end = licence.indexOf("\n## ", start);
  if (start < 0 || end < 0) throw new Error("glyph list licence: MIT section not found");
  return licence.slice(start, end).trim();
}

/** The comment that heads the module: the list's origin and its MIT notice. */
export function licenceHeader(licence: string): string {
  const notice = mitNotice(licence)
    .split("\n")
    .map((line) => (line ? ` * ${line}` : " *"))
    .join("\n");
  return (
    "/*! @license\n * Glyph names of Nerd Fonts (https://www.nerdfonts.com, glyphnames.json), under the MIT License;\n" +
    " * the project's licensing notes ship as /licenses/NerdFonts-LICENSE.md.\n *\n" +
    `${notice}\n */\n`
  );
}

/** The module's source text. */
export function symbolModule(glyphNamesJson: string, licence: string): string {
  return (
    licenceHeader(licence) +
    `export const NERD_SYMBOL_ROWS = ${JSON.stringify(symbolRows(glyphNamesJson))};\n` +
    `export const NERD_POPULAR = ${JSON.stringify(POPULAR_CODEPOINTS)};\n`
  );
}

export function symbolModuleFromFiles(listPath: string, licencePath: string): string {
  return symbolModule(readFileSync(listPath, "utf8"), readFileSync(licencePath, "utf8"));
}
