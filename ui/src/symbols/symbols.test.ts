import { describe, expect, it } from "vitest";
import { NERD_POPULAR, NERD_SYMBOL_ROWS } from "virtual:nerdSymbolData";
import {
  GERMAN_SYNONYMS,
  codepointLabel,
  createSymbolDataLoader,
  loadSymbolData,
  parseSymbolRows,
  searchSymbols,
  symbolClass,
  symbolData,
  symbolDisplayName,
  type SymbolModule,
  type SymbolRecord,
} from "./symbols";

const data = parseSymbolRows(NERD_SYMBOL_ROWS, NERD_POPULAR);
const names = (records: SymbolRecord[]) => records.map((r) => r.name);
const POPULAR =
  "f07b f07c f015 e725 e0a0 f418 f126 f007 f017 f4bc f2db f035b f0a0 f02ca f240 f1eb f120 f17c f31a f303 f385 f30a f31b f306 f314 f312 f313 f108 f0379 f11c f08ae f00c f00d f071 f140b f005 f004 f023 f084 f1b2 e7a8 e73c e74e f09b e7b0 f013 f03d6 f0c2 f001 f061 f054 e0b0 e0b2 e0b6 e0b4 f073 f0ac f233 f03d8 f1fc f031 f0150 f051f f121";

describe("the glyph-name module", () => {
  const lines = NERD_SYMBOL_ROWS.split("\n");

  it("holds one sorted row per code point, from iec-power to md-lecturn", () => {
    // The shipped Nerd Fonts list (3.3.0) names 10,373 code points.
    expect(lines).toHaveLength(10_373);
    expect(lines[0]).toBe("23fb iec-power");
    expect(lines.at(-1)).toBe("f1af0 md-lecturn");
    for (const line of lines) expect(line).toMatch(/^[0-9a-f]{4,5} [a-z]+-[A-Za-z0-9_]+$/);
    const codes = lines.map((line) => Number.parseInt(line, 16));
    for (let i = 1; i < codes.length; i++) expect(codes[i]).toBeGreaterThan(codes[i - 1]);
  });

  it("counts the rows of each class as the shipped list gives them", () => {
    const counts: Record<string, number> = {};
    for (const line of lines) {
      const cls = line.slice(line.indexOf(" ") + 1).split("-")[0];
      counts[cls] = (counts[cls] ?? 0) + 1;
    }
    expect(counts).toEqual({
      md: 6880, fa: 1475, dev: 496, cod: 438, oct: 310, weather: 228, fae: 170, seti: 160,
      linux: 130, ple: 33, custom: 29, pom: 11, pl: 7, iec: 5, indentation: 1,
    });
  });

  it("keeps the last listed name where the list names a code point twice", () => {
    expect(lines).toContain("e621 indentation-line");
    expect(lines.filter((l) => l.startsWith("e63a "))).toEqual(["e63a seti-bazel"]);
  });

  it("offers the 64 popular code points in order; the one the list lacks is skipped", () => {
    expect(NERD_POPULAR).toBe(POPULAR);
    expect(NERD_POPULAR.split(" ")).toHaveLength(64);
    const shown = data.popular.map((r) => r.codepoint.toString(16));
    expect(shown).toEqual(POPULAR.split(" ").filter((c) => c !== "f385"));
    expect(names(data.popular.slice(0, 5))).toEqual(["fa-folder", "fa-folder_open", "fa-house", "dev-git_branch", "pl-branch"]);
  });
});

describe("parseSymbolRows", () => {
  it("skips broken lines and lets the first row of a code point stand for it", () => {
    const parsed = parseSymbolRows(
      "f07b fa-folder\n nope\nnospace\nzz12 bad-hex\ne0a0  pl-branch  \nf07b md-other\n",
      "e0a0  f07b\nffff0 f07b",
    );
    expect(parsed.all.map((r) => [r.codepoint, r.name])).toEqual([
      [0xf07b, "fa-folder"],
      [0xe0a0, "pl-branch"],
      [0xf07b, "md-other"],
    ]);
    expect(parsed.all[1]).toEqual({ codepoint: 0xe0a0, name: "pl-branch", lower: "pl-branch", words: ["pl", "branch"] });
    expect(names(parsed.popular)).toEqual(["pl-branch", "fa-folder", "fa-folder"]);
  });
});

describe("searchSymbols on the shipped table", () => {
  it("has the 88 German words", () => {
    expect(Object.keys(GERMAN_SYNONYMS)).toHaveLength(88);
  });

  it("shows the popular glyphs for an empty query", () => {
    expect(searchSymbols(data, "   ")).toEqual({ results: data.popular, total: 63 });
  });

  it("finds folders for 'ordner' through the German words, whole words first", () => {
    const { results, total } = searchSymbols(data, "Ordner", 1000);
    expect(total).toBe(131);
    expect(searchSymbols(data, "Ordner").results).toEqual(results.slice(0, 120));
    const whole = (r: SymbolRecord) => r.words.includes("folder") || r.words.includes("directory");
    const firstPartial = results.findIndex((r) => !whole(r));
    expect(firstPartial).toBeGreaterThan(0);
    expect(results.slice(firstPartial).some(whole)).toBe(false);
    expect(names(results.slice(0, 4))).toEqual(["fa-folder", "md-folder", "cod-folder", "seti-folder"]);
    // A name holding the word only inside a longer one comes after all of them.
    expect(names(results.slice(firstPartial))).toEqual(["md-subdirectory_arrow_left", "md-subdirectory_arrow_right"]);
  });

  it("needs every word of 'git branch', the three git_branch names first", () => {
    const { results, total } = searchSymbols(data, "git branch");
    // The shipped list has only these three names with both words.
    expect(total).toBe(3);
    expect(names(results)).toEqual(["dev-git_branch", "oct-git_branch", "custom-folder_git_branch"]);
  });

  it.each([
    ["f07b", ["fa-folder"]],
    ["U+F07B", ["fa-folder"]],
    ["0xe0a0", ["pl-branch"]],
    ["f0379", ["md-monitor"]],
    ["\uf07b", ["fa-folder"]],
    [" \u{f0379} ", ["md-monitor"]],
    ["\ue000", ["pom-clean_code"]],
  ])("finds %j by its code point", (query, expected) => {
    expect(names(searchSymbols(data, query).results)).toEqual(expected);
  });

  it("finds nothing for a pasted glyph the table lacks", () => {
    expect(searchSymbols(data, "\u{f1af1}")).toEqual({ results: [], total: 0 });
  });

  it("searches a Latin letter and an unnamed hexadecimal code as words", () => {
    const letter = searchSymbols(data, "z");
    expect(letter.total).toBeGreaterThan(100);
    expect(letter.results.every((r) => r.lower.includes("z"))).toBe(true);
    const face = searchSymbols(data, "face");
    expect(face.total).toBe(63);
    expect(face.results.every((r) => r.lower.includes("face"))).toBe(true);
    expect(face.results[0].words).toContain("face");
  });

  it("cuts 'arrow' at 120 of all its matches", () => {
    const { results, total } = searchSymbols(data, "arrow");
    // 351 names in the shipped list contain "arrow".
    expect(total).toBe(351);
    expect(total).toBe(data.all.filter((r) => r.lower.includes("arrow")).length);
    expect(results).toHaveLength(120);
    expect(names(results.slice(0, 4))).toEqual(["fa-arrow_up", "md-arrow_up", "cod-arrow_up", "oct-arrow_up"]);
  });
});

describe("searchSymbols scoring", () => {
  const table = parseSymbolRows(
    [
      "e001 xx-folder_open_long", // whole word, long name
      "e002 xx-folders", // word beginning
      "e003 xx-subfolder", // inside a word
      "e004 xx-folder", // whole word, short
      "e005 yy-folder", // whole word, same length: table order
      "e006 xx-directory",
      "e007 xx-house",
    ].join("\n"),
    "",
  );

  it.each([
    ["folder", ["xx-folder", "yy-folder", "xx-folder_open_long", "xx-folders", "xx-subfolder"]],
    ["verzeichnis", ["xx-folder", "yy-folder", "xx-directory", "xx-folder_open_long", "xx-folders", "xx-subfolder"]],
    ["xx folder", ["xx-folder", "xx-folder_open_long", "xx-folders", "xx-subfolder"]],
    ["folder-open", ["xx-folder_open_long"]],
    ["haus", ["xx-house"]],
    ["nothing", []],
  ])("orders %j by score, then length, then table order", (query, expected) => {
    expect(names(searchSymbols(table, query).results)).toEqual(expected);
  });

  it("respects the limit and still counts every match", () => {
    const { results, total } = searchSymbols(table, "xx", 2);
    expect([names(results), total]).toEqual([["xx-house", "xx-folder"], 6]);
  });
});

describe("display forms", () => {
  it.each([
    ["md-timer_sync", 0xf0379, "timer sync", "md", "U+F0379"],
    ["pl-branch", 0xe0a0, "branch", "pl", "U+E0A0"],
    ["plain_name", 0x23fb, "plain name", "", "U+23FB"],
    ["a-b-c", 0x41, "b-c", "a", "U+0041"],
  ])("%s", (name, code, display, cls, label) => {
    expect([symbolDisplayName(name), symbolClass(name), codepointLabel(code)]).toEqual([display, cls, label]);
  });
});

describe("the data loader", () => {
  it("loads the page's table only when first asked, and once", async () => {
    expect([symbolData.loaded(), symbolData.parses()]).toEqual([null, 0]);
    const first = await loadSymbolData();
    expect(first.all).toHaveLength(10_373);
    expect(await loadSymbolData()).toBe(first);
    expect(symbolData.parses()).toBe(1);
  });

  const module: SymbolModule = { NERD_SYMBOL_ROWS: "f07b fa-folder", NERD_POPULAR: "f07b" };

  it("imports and parses once, keeps the data, and tries again after a failure", async () => {
    let imports = 0;
    let fail = true;
    const loader = createSymbolDataLoader(async () => {
      imports += 1;
      if (fail) throw new Error("offline");
      return module;
    });
    await expect(loader.load()).rejects.toThrow("offline");
    expect([loader.loaded(), loader.parses()]).toEqual([null, 0]);
    fail = false;
    const first = await loader.load();
    const [second, third] = await Promise.all([loader.load(), loader.load()]);
    expect(second).toBe(first);
    expect(third).toBe(first);
    expect(loader.loaded()).toBe(first);
    expect([imports, loader.parses()]).toEqual([2, 1]);
  });
});
