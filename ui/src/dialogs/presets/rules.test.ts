import { describe, expect, it } from "vitest";
import { asciiLogoText, fastfetchModules, presetNames, starshipAddNewline, starshipSegments } from "./rules";

const entry = (module: string, enabled = true) => ({ module, enabled });
const starship = (lines: unknown[], addNewline?: unknown) => ({ name: "p", layout: { lines }, add_newline: addNewline });

describe("starship preset mapping", () => {
  it.each([
    ["each known module once, in order, over all lines", [[entry("username"), entry("directory")], [entry("git_branch"), entry("time")]], ["user", "dir", "git", "time"]],
    ["directory twice and dir once give one dir", [[entry("directory"), entry("dir")], [entry("directory")]], ["dir"]],
    ["disabled entries and unknown modules are dropped", [[entry("git", false), entry("nodejs"), entry("status"), entry("rust")]], ["status", "rust"]],
    ["only unknown modules give no segments", [[entry("aws"), entry("line_break"), entry("character")]], []],
    ["lines that are not lists are skipped", [{ segments: [entry("user")] }, [entry("user")]], ["user"]],
  ])("%s", (_name, lines, segments) => {
    expect(starshipSegments(starship(lines))).toEqual(segments);
  });

  it("reads add_newline only when it is a boolean", () => {
    expect([true, false, "yes", null, undefined].map((v) => starshipAddNewline(starship([], v)))).toEqual([true, false, null, null, null]);
    expect([starshipSegments(null), starshipSegments({ layout: {} })]).toEqual([[], []]);
  });
});

describe("fastfetch preset modules", () => {
  it("keeps the non-empty modules of the layout's items", () => {
    const reply = { layout: { items: [{ module: "os" }, { module: "" }, { kind: "separator" }, { module: "cpu" }] } };
    expect(fastfetchModules(reply)).toEqual(["os", "cpu"]);
    expect([fastfetchModules({ layout: { items: [] } }), fastfetchModules("nope")]).toEqual([[], []]);
  });
});

describe("lists and pasted art", () => {
  it("treats anything but a list as no presets", () => {
    expect([presetNames(["a.jsonc", 3, "b"]), presetNames({ names: ["a"] }), presetNames(null)]).toEqual([["a.jsonc", "b"], [], []]);
  });

  it("joins the reply's lines, else keeps the pasted text", () => {
    expect(asciiLogoText({ lines: ["/\\", "\\/"] }, "x")).toBe("/\\\n\\/");
    expect(asciiLogoText({ lines: [] }, " /\\\n \\/")).toBe(" /\\\n \\/");
    expect(asciiLogoText(null, "raw")).toBe("raw");
  });
});
