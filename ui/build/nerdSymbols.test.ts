import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { licenceHeader, symbolModule, symbolRows } from "./nerdSymbols";

const licence = readFileSync(resolve(dirname(fileURLToPath(import.meta.url)), "../data/nerd-fonts/LICENSE"), "utf8");

describe("the glyph-name module's build", () => {
  it("sorts by code point and keeps the name listed last for a shared code point", () => {
    const list = JSON.stringify({
      METADATA: { version: "x" },
      "custom-elixir": { char: "", code: "e62d" },
      "fa-home": { char: "", code: "f015" },
      "fa-house": { char: "", code: "f015" },
      "iec-power": { char: "", code: "23fb" },
      "md-lecturn": { char: "", code: "f1af0" },
      "seti-elixir": { char: "", code: "e62d" },
    });
    expect(symbolRows(list)).toBe("23fb iec-power\ne62d seti-elixir\nf015 fa-house\nf1af0 md-lecturn");
  });

  it.each([
    [{ "fa-x": { code: "f01" } }],
    [{ "fa-x": { code: "f0000z" } }],
    [{ "no_set": { code: "f015" } }],
    [{ "fa-bad name": { code: "f015" } }],
  ])("refuses an entry the rows cannot carry: %j", (list) => {
    expect(() => symbolRows(JSON.stringify(list))).toThrow(/unexpected entry/);
  });

  it("heads the module with the list's MIT notice and exports both texts", () => {
    const header = licenceHeader(licence);
    expect(header).toMatch(/^\/\*! @license\n/);
    expect(header).toContain(" * Copyright (c) 2014 Ryan L McIntyre\n");
    expect(header).toContain("/licenses/NerdFonts-LICENSE.md");
    expect(header).not.toContain("SIL OPEN FONT LICENSE");
    const text = symbolModule(JSON.stringify({ "pl-branch": { code: "e0a0" } }), licence);
    expect(text.startsWith(header)).toBe(true);
    expect(text).toContain('export const NERD_SYMBOL_ROWS = "e0a0 pl-branch";\n');
    expect(text).toMatch(/export const NERD_POPULAR = "f07b f07c f015 [0-9a-f ]+ f121";\n$/);
  });
});
