import { describe, expect, it } from "vitest";
import { record } from "../../test/records";
import { textLookup } from "../../test/texts";
import {
  advancedCount,
  cleanLogoNames,
  createSaveQueue,
  derivedKind,
  filterLogoNames,
  lineColorList,
  logoColorTooFaint,
  resetLogoExtras,
  resetLogoFields,
  suggestionCard,
  type LogoSuggestion,
} from "./rules";

const suggestion = (s: Partial<LogoSuggestion>): LogoSuggestion => ({
  id: null, size: null, style: null, width: null, height: null, fits: null, lines: ["x"], art: null, ...s,
});

describe("logo zone rules", () => {
  it.each([
    ["image", "image"], ["custom", "custom"], ["generated", "generated"], ["block", "generated"],
    ["emblem", "generated"], ["distro", "distro"], ["minimal", "distro"], ["", "distro"],
  ])("style %j shows the kind %s", (style, kind) => expect(derivedKind(style)).toBe(kind));

  it("cleans the distribution names and filters them case-insensitively", () => {
    const names = cleanLogoNames(["  Ubuntu ", "", "Arch", "Ubuntu", 3, "ubuntu_small", "  "]);
    expect(names).toEqual(["Ubuntu", "Arch", "ubuntu_small"]);
    expect(filterLogoNames(names, "  UBU ")).toEqual(["Ubuntu", "ubuntu_small"]);
    expect(filterLogoNames(names, " ")).toEqual(names);
    expect(cleanLogoNames({ items: ["Arch"] })).toEqual([]);
  });

  it.each([
    [{ id: "emblem-zw-small", style: "EMBLEM" }, 0, "emblem-zw-small", "emblem-small"],
    [{ id: "x", style: "emblem" }, 0, "x", "emblem"],
    [{ id: "emblem-a" }, 0, "emblem-a", "emblem"],
    [{ size: "Small" }, 2, "card-2", "minimal"],
    [{ id: "soft-small" }, 0, "soft-small", "minimal"],
    [{ id: "soft", size: "medium" }, 0, "soft", "block"],
  ])("card %j at %i is %s with letter style %s", (s, position, id, style) => {
    const card = suggestionCard(suggestion(s), position);
    expect([card.id, card.styleValue]).toEqual([id, style]);
  });

  it("line 5's colour of a three-line logo fills line 4 with the logo colour", () => {
    expect(lineColorList(["#111111"], 3, 4, "#ABCDEF", "#d97736")).toEqual([
      "#111111", "#d97736", "#d97736", "#d97736", "#abcdef",
    ]);
    expect(lineColorList([], 3, 1, "#00FF00", "#d97736")).toEqual(["#d97736", "#00ff00", "#d97736"]);
  });

  it.each([
    ["distro", "", "", 3],
    ["image", "", "", 5],
    ["custom", "", "", 3],
    ["custom", "\n", "", 3],
    ["custom", "a\n", "", 4],
    ["custom", "", "from the design", 4],
    ["generated", "a", "a", 3],
  ] as const)("kind %s with text %j (design %j) counts %i advanced controls", (kind, text, designText, count) =>
    expect(advancedCount(kind, text, designText)).toBe(count),
  );

  it("warns about a faint logo colour only between six-digit colours", () => {
    expect(logoColorTooFaint("#202020", "#101010")).toBe(true);
    expect(logoColorTooFaint("#ffffff", "#101010")).toBe(false);
    expect(logoColorTooFaint("#222", "#101010")).toBe(false);
    expect(logoColorTooFaint("nope", "#101010")).toBe(false);
  });

  it("resets the extras with stand-ins for unset ones, and only when one differs", () => {
    const baseline = record({ draft_ff_extras: { logo_spin: true } });
    const design = record({ draft_ff_extras: { logo_spin: true, logo_spin_tilt: 12, logo_position: "top" } });
    expect(resetLogoExtras(design, baseline)).toEqual({
      logo_position: "", logo_preserve_aspect_ratio: false, logo_spin: true, logo_spin_speed: 0, logo_spin_tilt: -32768,
    });
    expect(resetLogoExtras(baseline, baseline)).toBeNull();
  });

  it("resets the logo with style-bound fields only for their styles", () => {
    const custom = resetLogoFields(record({ draft_logo_style: "custom", draft_logo_text: "ab", draft_logo_line_colors: ["#111111"] }));
    expect(custom).toMatchObject({ logoStyle: "custom", logoText: "ab", logoLineColors: ["#111111"], logoImagePath: null, logoWidth: null, logoLetters: null });
    const generated = resetLogoFields(record({ draft_logo_style: "generated", draft_logo_text: "ZW", draft_logo_color: null, live_logo_color: null }));
    expect(generated).toMatchObject({ logoLetters: "ZW", logoColor: "", logoLineColors: null, logoDistro: null });
  });

  it("runs queued tasks one after the other, a failure not stopping the next", async () => {
    const run = createSaveQueue();
    const log: string[] = [];
    const slow = () => new Promise<void>((r) => setTimeout(r, 15));
    const a = run(async () => { log.push("a start"); await slow(); log.push("a end"); throw new Error("a"); });
    const b = run(async () => { log.push("b start"); log.push("b end"); return "b"; });
    await expect(a).rejects.toThrow("a");
    await expect(b).resolves.toBe("b");
    expect(log).toEqual(["a start", "a end", "b start", "b end"]);
  });

  it.each([
    ["logoZone.artDistro", {}, "Distro", "Distro"],
    ["logoZone.lineColorLabel", { index: 3 }, "Farbe Zeile 3", "Line 3 color"],
    ["logoZone.posLeft", {}, "Links", "Left"],
    ["logoZone.alignSuggestTop", { count: 1 }, "Empfohlener Abstand oben: 1 Zeile.", "Recommended top padding: 1 line."],
    ["logoZone.alignSuggestTop", { count: 3 }, "Empfohlener Abstand oben: 3 Zeilen.", "Recommended top padding: 3 lines."],
    ["animation.transitionHold", {}, "Kurz halten", "Hold briefly"],
  ])("%s reads the system's own text in both languages", (key, values, de, en) => {
    expect([textLookup("de")(key, values), textLookup("en")(key, values)]).toEqual([de, en]);
  });
});
