import { describe, expect, it } from "vitest";
import { CATALOGUE, catalogueKeys, translate } from "./catalogue";
import { KEY_LIST } from "./keyList.fixture";
import { SHARED_TEXTS } from "./sharedTexts.fixture";
import type { Catalogue } from "./types";

function expandKeys(space: string, listed: string): string[] {
  return listed
    .replaceAll(" (_one, _other)", "\u0000")
    .split(", ")
    .flatMap((item) => {
      const run = /^(.*)\.(\d+) to \1\.(\d+)$/.exec(item);
      if (run) {
        const out: string[] = [];
        for (let i = Number(run[2]); i <= Number(run[3]); i++) out.push(`${space}.${run[1]}.${i}`);
        return out;
      }
      if (item.endsWith("\u0000")) return [`${space}.${item.slice(0, -1)}_one`, `${space}.${item.slice(0, -1)}_other`];
      return [`${space}.${item}`];
    });
}

const PLACEHOLDER_NAMES = new Set(
  ("count terminal name label index path version date list id area font hex total program files chars reason " +
    "time separator info error changed step ratio hint symbol next explanation details module shown summary " +
    "command packages title file drafts states").split(" "),
);
const OURS = [
  "applyOutcome.manual_restart",
  "applyOutcome.name_fetchStarter",
  ...["newFile", "removedFile", "moreLines_one", "moreLines_other", "fewerLines", "skipped", "skippedStarship"].map(
    (k) => `confirm.${k}`,
  ),
  ...["skippedFastfetch", "restoreNothing", "restoreNotCaptured"].map((k) => `confirm.${k}`),
  "saveDialog.nameRule",
  "saveDialog.nameCounter",
];

describe("catalogue", () => {
  const listed = KEY_LIST.flatMap(([space, , keys]) => expandKeys(space, keys));

  it("holds exactly the listed keys, in order, in both languages", () => {
    expect(KEY_LIST).toHaveLength(44);
    expect(listed).toHaveLength(1097);
    for (const [space, count, keys] of KEY_LIST) expect([space, expandKeys(space, keys).length]).toEqual([space, count]);
    for (const language of ["de", "en"] as const) {
      const keys = catalogueKeys(CATALOGUE[language]).filter((k) => !OURS.includes(k));
      expect(keys).toEqual(listed);
      expect(Object.keys(CATALOGUE[language])).toEqual(KEY_LIST.map(([space]) => space));
    }
  });

  it("gives both languages of a key the same placeholders, all of known names", () => {
    for (const key of catalogueKeys(CATALOGUE.de)) {
      const names = (lang: "de" | "en") =>
        [...translate(CATALOGUE, lang, key).matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
      expect([key, names("en")]).toEqual([key, names("de")]);
      for (const name of names("de")) expect([key, PLACEHOLDER_NAMES.has(name)]).toEqual([key, true]);
    }
  });

  it("carries the shared namespaces' texts byte for byte", () => {
    expect(Object.keys(SHARED_TEXTS).sort()).toEqual(["applyOutcome", "capabilities", "errors", "recoveryBanner", "statusLine"]);
    for (const [space, rows] of Object.entries(SHARED_TEXTS)) {
      for (const [key, de, en] of rows) {
        expect(CATALOGUE.de[space][key]).toBe(de);
        expect(CATALOGUE.en[space][key]).toBe(en);
      }
    }
  });

  it("has a text of its own for every outcome code, so no raw key shows", () => {
    for (const language of ["de", "en"] as const) {
      const text = translate(CATALOGUE, language, "applyOutcome.manual_restart", { name: "Kitty" });
      expect(text).not.toContain("applyOutcome.");
      expect(text).toContain("Kitty");
    }
  });
});

describe("lookup", () => {
  const small: Catalogue = {
    de: { a: { only_de: "Nur {{name}}", both: "Beide", n_one: "Ein Ding", n_other: "{{count}} Dinge" } },
    en: { a: { both: "Both", n_one: "One thing", n_other: "{{count}} things" } },
  };

  it.each([
    ["own language", "en", "a.both", undefined, undefined, "Both"],
    ["German when the language lacks it", "en", "a.only_de", { name: "x" }, "dflt", "Nur x"],
    ["default when German lacks it too", "en", "a.missing", { name: "y" }, "Ziehen {{name}}", "Ziehen y"],
    ["the key without a default", "de", "a.missing", undefined, undefined, "a.missing"],
    ["the key for a key without namespace", "de", "nodot", undefined, undefined, "nodot"],
    ["an unknown placeholder stays", "de", "a.only_de", {}, undefined, "Nur {{name}}"],
    ["plural 0", "en", "a.n", { count: 0 }, undefined, "0 things"],
    ["plural 1", "en", "a.n", { count: 1 }, undefined, "One thing"],
    ["plural 3", "en", "a.n", { count: 3 }, undefined, "3 things"],
    ["plural 0 de", "de", "a.n", { count: 0 }, undefined, "0 Dinge"],
    ["plural 1 de", "de", "a.n", { count: 1 }, undefined, "Ein Ding"],
    ["plural 3 de", "de", "a.n", { count: 3 }, undefined, "3 Dinge"],
    ["markup unescaped", "de", "a.only_de", { name: "<b>&amp;</b>" }, undefined, "Nur <b>&amp;</b>"],
  ] as const)("%s", (_label, lang, key, values, dflt, expected) => {
    expect(translate(small, lang, key, values as Record<string, unknown> | undefined, dflt)).toBe(expected);
  });

  it("gives the recovery banner its _one text for 1 and the _other text for 0 and 3", () => {
    for (const language of ["de", "en"] as const) {
      const [one, other] = ["text_one", "text_other"].map((k) => CATALOGUE[language].recoveryBanner[k]);
      expect(translate(CATALOGUE, language, "recoveryBanner.text", { count: 1 })).toBe(one);
      expect(translate(CATALOGUE, language, "recoveryBanner.text", { count: 0 })).toBe(other.replace("{{count}}", "0"));
      expect(translate(CATALOGUE, language, "recoveryBanner.text", { count: 3 })).toBe(other.replace("{{count}}", "3"));
    }
  });

  it("keeps the German default texts of the errors that name one", () => {
    expect(translate(CATALOGUE, "en", "errors.name_empty", undefined, "Bitte gib deinem Design einen Namen.")).toBe(
      "Please enter a name for your design.",
    );
  });
});
