import { describe, expect, it } from "vitest";
import { CATALOGUE, translate, type Language, type TextLookup } from "../../i18n";
import { applyOutcomeText, componentDisplayName } from "./outcome";

const lookup = (language: Language): TextLookup => (key, values, fallback) => translate(CATALOGUE, language, key, values, fallback);
const de = lookup("de");
const en = lookup("en");

const component = (name: string, result: string, code: string, detail: string | null = null) => ({
  component: name,
  files: [`/h/${name}`],
  result,
  message_code: code,
  detail,
});

describe("the apply outcome text", () => {
  it.each([
    ["reloaded", "reloaded", "Kitty: sofort neu geladen.", "Kitty: reloaded right away."],
    [
      "reloaded_padding_next_window",
      "reloaded",
      "Kitty: Farben & Schrift sofort neu geladen; Innenabstand gilt in neuen Kitty-Fenstern.",
      "Kitty: colors & font reloaded right away; inner padding takes effect in new Kitty windows.",
    ],
    ["next_window", "next_window", "Kitty: gilt in neuen Fenstern.", "Kitty: takes effect in new windows."],
    ["reload_failed", "manual_restart", "Kitty: konnte nicht neu laden, bitte neu starten.", "Kitty: could not reload, please restart it."],
  ])("message code %s in both languages", (code, result, german, english) => {
    const reply = { applied_files: ["/h/kitty.conf"], components: [component("kitty", result, code, "ignored unless failed")], warnings: [], journal_warning: null };
    expect(applyOutcomeText(reply, de)).toBe(`Angewendet. ${german}`);
    expect(applyOutcomeText(reply, en)).toBe(`Applied. ${english}`);
  });

  it("a failed fastfetch component with a detail: problems first, its message, the detail in parentheses", () => {
    const reply = {
      applied_files: ["/h/a", "/h/b"],
      components: [component("kitty", "reloaded", "reloaded"), component("fastfetch", "failed", "verify_failed", "config.jsonc: kaputt")],
      warnings: [],
      journal_warning: null,
    };
    expect(applyOutcomeText(reply, de)).toBe(
      "Angewendet, aber mit Problemen: Kitty: sofort neu geladen. Systeminfo: Fehler beim Prüfen der geschriebenen Datei. " +
        "Über „Mehr → Wiederherstellungspunkte & Ursprungszustand“ rückgängig machen. (config.jsonc: kaputt)",
    );
    expect(applyOutcomeText(reply, en)).toBe(
      "Applied, but with problems: Kitty: reloaded right away. System info: the written file failed the check. " +
        "Undo it via “More → Restore points & original state”. (config.jsonc: kaputt)",
    );
  });

  it("warnings and the journal warning follow the components, each after a warning sign", () => {
    const reply = {
      applied_files: ["/h/kitty.conf"],
      components: [component("kitty", "next_window", "next_window")],
      warnings: ["Starter bleibt."],
      journal_warning: "Journal fehlt.",
    };
    expect(applyOutcomeText(reply, de)).toBe("Angewendet. Kitty: gilt in neuen Fenstern. ⚠ Starter bleibt. ⚠ Journal fehlt.");
  });

  it("nothing to change is told with the warnings that say why the fetch starter was left alone", () => {
    const foreign = "/h/.local/bin/zarnwick-fetch gehört nicht Zarnwick und bleibt unverändert.";
    expect(applyOutcomeText({ applied_files: [], components: [], warnings: [], journal_warning: null }, de)).toBe(
      "Keine Änderungen erforderlich.",
    );
    expect(applyOutcomeText({ applied_files: [], components: [], warnings: [foreign], journal_warning: null }, de)).toBe(
      `Keine Änderungen erforderlich. ⚠ ${foreign}`,
    );
    expect(applyOutcomeText({ applied_files: [], components: [], warnings: ["w1", "w2"], journal_warning: "j" }, en)).toBe(
      "No changes needed. ⚠ w1 ⚠ w2 ⚠ j",
    );
    // A reply without the lists counts as nothing applied.
    expect(applyOutcomeText({}, en)).toBe("No changes needed.");
  });

  it("files without components still count as applied", () => {
    expect(applyOutcomeText({ applied_files: ["/h/x"], components: [] }, de)).toBe("Angewendet.");
  });

  it("the detail of a component that did not fail stays out", () => {
    const reply = { applied_files: ["/h/x"], components: [component("foot", "manual_restart", "reload_failed", "kein Prozess")] };
    expect(applyOutcomeText(reply, de)).toBe("Angewendet. Foot: konnte nicht neu laden, bitte neu starten.");
  });

  it.each([
    ["starship", "Prompt", "Prompt"],
    ["fastfetch", "Systeminfo", "System info"],
    ["terminal_override", "Prompt und Systeminfo dieses Terminals", "Prompt and system info of this terminal"],
    ["animation", "Start-Animation", "Startup animation"],
    ["kitty", "Kitty", "Kitty"],
    ["alacritty", "Alacritty", "Alacritty"],
    ["konsole", "Konsole", "Konsole"],
    ["ghostty", "Ghostty", "Ghostty"],
    ["terminator", "Terminator", "Terminator"],
    ["wezterm", "WezTerm", "WezTerm"],
    ["foot", "Foot", "Foot"],
    ["bash", "Bash", "Bash"],
    ["zsh", "Zsh", "Zsh"],
    ["fish", "Fish", "Fish"],
    ["zarnwick_fetch", "Fastfetch-Starter", "Fastfetch starter"],
  ])("display name of %s", (id, german, english) => {
    expect([componentDisplayName(id, de), componentDisplayName(id, en)]).toEqual([german, english]);
  });

  it("names the areas left out for a missing tool, in the page's language", () => {
    const reply = { applied_files: ["/h/x"], components: [component("kitty", "reloaded", "reloaded")], skipped_areas: ["starship", "fastfetch"] };
    expect(applyOutcomeText(reply, de)).toBe(
      "Angewendet. Kitty: sofort neu geladen. ⚠ Wird nicht angewendet: Prompt (Starship ist nicht installiert), " +
        "Systeminfo (Fastfetch ist nicht installiert). Installieren über „Mehr → Tools & Abhängigkeiten“.",
    );
    expect(applyOutcomeText(reply, en)).toContain("Not applied: Prompt (Starship is not installed), System info (Fastfetch is not installed).");
  });

  it("an unknown message code shows the code after the name, never a catalogue key", () => {
    const text = applyOutcomeText({ applied_files: ["/h/x"], components: [component("kitty", "reloaded", "done")] }, de);
    expect(text).toBe("Angewendet. Kitty: done");
  });
});
