// No German text reaches an English window: neither from the English catalogue nor from a text
// the page's sources write themselves. The few German texts that stay German in both languages
// by design are named here, each with its reason.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";
import { CATALOGUE, catalogueKeys, translate } from "./catalogue";

/** Letters and words of German that English texts never hold. */
const GERMAN =
  /[äöüÄÖÜß„]|\b(und|oder|nicht|wird|werden|wurde|Datei|Dateien|Entwurf|Bereich|Bereiche|Fehler|gespeichert|geändert|installiert|fehlt|Vorlage|Zeile|Ursprungszustand|Sicherung|Abbrechen|Speichern|Anwenden|Hell|Dunkel|importiert|umbenannt)\b/;

const SRC = join(import.meta.dirname, "..");

/** Source files whose German texts are never shown in an English window. */
const GERMAN_BY_DESIGN: Record<string, string> = {
  // The settings index holds each label in both languages and German search words beside English ones.
  "dialogs/palette/settingsIndex.ts": "bilingual table",
  // The backend's German error texts, recognised to be shown in the page's own words.
  "errors/errorText.ts": "texts it recognises",
};
/** Values that are ids, not texts: the system-information detail levels. */
const IDS = new Set(["ausführlich", "kompakt"]);
/** Texts the page shows in German in both languages by design: the terminal menu's install
 *  states and the toasts of a saved, renamed or imported design (the parts of their templates). */
const GERMAN_IN_BOTH = new Set(["installiert", "fehlt", "Entwurf „", "“ gespeichert", "In „", "“ umbenannt", "„", "“ importiert"]);

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) && !/\.test\.|\.fixture\.|catalogue\.(de|en)\.ts$|\.d\.ts$/.test(name) ? [path] : [];
  });
}

/** Every text a source writes: string and template literals and JSX text, comments left out. */
function textsOf(path: string): Array<{ line: number; text: string }> {
  const source = ts.createSourceFile(path, readFileSync(path, "utf8"), ts.ScriptTarget.Latest, true,
    path.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const out: Array<{ line: number; text: string }> = [];
  const visit = (node: ts.Node) => {
    let text: string | null = null;
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node) || ts.isTemplateLiteralToken(node)) text = node.text;
    else if (ts.isJsxText(node)) text = node.text.trim();
    if (text) out.push({ line: source.getLineAndCharacterOfPosition(node.getStart()).line + 1, text });
    ts.forEachChild(node, visit);
  };
  visit(source);
  return out;
}

describe("an English window", () => {
  it("gets no German text from the English catalogue", () => {
    const german = catalogueKeys(CATALOGUE.en)
      .map((key) => [key, translate(CATALOGUE, "en", key)])
      .filter(([, text]) => GERMAN.test(text));
    expect(german).toEqual([]);
  });

  it("gets no German text the page's sources write themselves", () => {
    const german = sources(SRC)
      .filter((path) => !(relative(SRC, path) in GERMAN_BY_DESIGN))
      .flatMap((path) => textsOf(path).map((t) => ({ ...t, path: relative(SRC, path) })))
      .filter(({ text }) => GERMAN.test(text) && !IDS.has(text) && !GERMAN_IN_BOTH.has(text))
      .map(({ path, line, text }) => `${path}:${line} ${text}`);
    expect(german).toEqual([]);
  });

  it("finds the German the check is for", () => {
    expect(GERMAN.test("„Retro CRT (Amber)“ importiert")).toBe(true);
    expect(GERMAN.test("installiert")).toBe(true);
    expect(GERMAN.test("Solarized Light (Hell)")).toBe(true);
    expect(GERMAN.test("“Retro CRT (Amber)” imported")).toBe(false);
  });
});
