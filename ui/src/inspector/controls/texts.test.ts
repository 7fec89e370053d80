import { describe, expect, it } from "vitest";
import { CATALOGUE } from "../../i18n";

// The controls' and the file import's texts as the system shows them, German and English.
const TEXTS: ReadonlyArray<readonly [string, string, string]> = [
  ["controls.colorHex", "{{label}} (Hex)", "{{label}} (Hex)"],
  ["controls.colorSuggestions", "Farbvorschläge für {{label}}", "Color suggestions for {{label}}"],
  ["controls.pickColor", "Farbe {{hex}} wählen", "Pick color {{hex}}"],
  ["controls.toggleItem", "{{label}} umschalten", "Toggle {{label}}"],
  ["controls.moveUp", "{{label}} nach oben", "Move {{label}} up"],
  ["controls.moveDown", "{{label}} nach unten", "Move {{label}} down"],
  ["controls.removeItem", "{{label}} entfernen", "Remove {{label}}"],
  ["controls.dragToReorder", "Ziehen zum Sortieren", "Drag to reorder"],
  ["fileImport.title", "Aus Datei einlesen", "Read from file"],
  [
    "fileImport.hintPrompt",
    "Liest eine eigene starship.toml in den Entwurf. Dein System bleibt unverändert, bis du anwendest. Befehle aus der Datei werden nie übernommen.",
    "Reads an own starship.toml into the draft. Your system stays unchanged until you apply. Commands from the file are never taken over.",
  ],
  [
    "fileImport.hintSysinfo",
    "Liest eine eigene fastfetch.jsonc in den Entwurf. Dein Logo bleibt, wie es ist. Befehle und Dateipfade aus der Datei werden nie übernommen.",
    "Reads an own fastfetch.jsonc into the draft. Your logo stays as it is. Commands and file paths from the file are never taken over.",
  ],
  ["fileImport.drop", "Datei hierher ziehen oder klicken", "Drop a file here or click"],
  ["fileImport.reading", "Wird eingelesen …", "Reading …"],
  ["fileImport.fileInput", "Datei auswählen", "Choose file"],
  ["fileImport.dropAriaPrompt", "starship.toml auswählen oder hierher ziehen", "Choose or drop a starship.toml"],
  ["fileImport.dropAriaSysinfo", "fastfetch.jsonc auswählen oder hierher ziehen", "Choose or drop a fastfetch.jsonc"],
  ["fileImport.tooLarge", "Die Datei ist zu groß (über 512 KiB).", "The file is too large (over 512 KiB)."],
  ["fileImport.done_one", "„{{name}}“ eingelesen: {{count}} Baustein übernommen.", "Read “{{name}}”: {{count}} block taken over."],
  ["fileImport.done_other", "„{{name}}“ eingelesen: {{count}} Bausteine übernommen.", "Read “{{name}}”: {{count}} blocks taken over."],
  [
    "fileImport.simplified",
    "Vereinfacht übernommen (eigene Zusatz-Einstellungen fehlen): {{list}}",
    "Taken over simplified (own extra settings missing): {{list}}",
  ],
  ["fileImport.leftOut", "Nicht übernommen: {{list}}", "Not taken over: {{list}}"],
];

describe("control texts", () => {
  it("cover both namespaces whole, byte for byte in both languages", () => {
    const text = (language: "de" | "en", key: string) => {
      const dot = key.indexOf(".");
      return CATALOGUE[language][key.slice(0, dot)][key.slice(dot + 1)];
    };
    for (const [key, de, en] of TEXTS) expect([key, text("de", key), text("en", key)]).toEqual([key, de, en]);
    const listed = TEXTS.map(([key]) => key);
    for (const space of ["controls", "fileImport"]) {
      for (const language of ["de", "en"] as const) {
        expect(Object.keys(CATALOGUE[language][space]).map((k) => `${space}.${k}`)).toEqual(listed.filter((k) => k.startsWith(space + ".")));
      }
    }
  });
});
