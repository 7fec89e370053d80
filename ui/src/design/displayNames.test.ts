import { describe, expect, it } from "vitest";
import { CATALOGUE, translate, type TextLookup } from "../i18n";
import { catalogueDisplayName } from "./displayNames";

describe("catalogue display names", () => {
  it.each(["de", "en"] as const)("use the catalogue text, else the backend's own name (%s)", (language) => {
    const t: TextLookup = (key, values, defaultText) => translate(CATALOGUE, language, key, values, defaultText);
    expect(catalogueDisplayName(t, "sysinfo", "cpu", "CPU!")).toBe(CATALOGUE[language].catalogNames["sysinfo.cpu"]);
    expect(catalogueDisplayName(t, "preset", "my-own", "Mein Preset")).toBe("Mein Preset");
    expect(catalogueDisplayName(t, "segment", "kotlin", "Kotlin {{x}}")).toBe("Kotlin {{x}}");
  });
});
