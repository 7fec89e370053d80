import { describe, expect, it } from "vitest";
import { BackendCommandError, EXPLAINED_ERROR_KINDS, toCommandFailure } from "../bridge/callCommand";
import { invoke } from "../bridge/ipc";
import { CATALOGUE, translate, type Language, type TextLookup } from "../i18n";
import { errorText } from "./errorText";

const lookup =
  (language: Language): TextLookup =>
  (key, values, defaultText) =>
    translate(CATALOGUE, language, key, values, defaultText);

const DE = lookup("de");
const EN = lookup("en");

const bridgeDown = await invoke("v2_get_catalog").catch((e: unknown) => e);

// One row per rule, in the order they are tried: what failed, then the German and the English text.
const RULES: [string, unknown, string, string][] = [
  [
    "the bridge's own type error",
    bridgeDown,
    `Das Zarnwick-Backend ist nicht erreichbar. (${(bridgeDown as Error).message})`,
    `The Zarnwick backend is unavailable. (${(bridgeDown as Error).message})`,
  ],
  [
    "a type error naming the call function",
    new TypeError("undefined is not an object (evaluating 'x.INVOKE')"),
    "Das Zarnwick-Backend ist nicht erreichbar. (undefined is not an object (evaluating 'x.INVOKE'))",
    "The Zarnwick backend is unavailable. (undefined is not an object (evaluating 'x.INVOKE'))",
  ],
  [
    "an explained kind",
    new BackendCommandError("interrupted_transaction", "Unterbrochene Änderung gefunden: t1"),
    "Eine vorherige Änderung wurde unterbrochen und muss zuerst bereinigt werden. (Unterbrochene Änderung gefunden: t1)",
    "A previous change was interrupted and must be resolved first. (Unterbrochene Änderung gefunden: t1)",
  ],
  [
    "an explained kind before a message rule",
    new BackendCommandError("parse_error", "Validation failed: name must not be empty"),
    "Die Konfigurationsdatei konnte nicht gelesen werden. (Validation failed: name must not be empty)",
    "The configuration file could not be parsed. (Validation failed: name must not be empty)",
  ],
  ["an empty name", new Error("Validation failed: NAME:   must not be empty"), "Bitte gib deinem Design einen Namen.", "Please enter a name for your design."],
  ["a name validation", new Error("x failed validation:  name"), "Bitte gib deinem Design einen Namen.", "Please enter a name for your design."],
  ["the German empty name", "Design-Name darf nicht leer sein", "Bitte gib deinem Design einen Namen.", "Please enter a name for your design."],
  [
    "a module fastfetch lacks",
    new BackendCommandError("validation_failed", "Validation failed: the installed fastfetch does not offer the module 'Wifi'"),
    "Deine Fastfetch-Version kennt das Modul 'Wifi' nicht.",
    "Your Fastfetch version does not support the 'Wifi' module.",
  ],
  [
    "the German module text",
    new Error("Prüfung fehlgeschlagen: das installierte Fastfetch bietet das Modul „Bluetooth“ nicht an"),
    "Deine Fastfetch-Version kennt das Modul 'Bluetooth' nicht.",
    "Your Fastfetch version does not support the 'Bluetooth' module.",
  ],
  [
    "a refused file",
    new Error("I/O error: Permission Denied (os error 13)"),
    "Zarnwick darf eine benötigte Konfigurationsdatei nicht lesen oder schreiben. Bitte prüfe die Dateirechte. (I/O error: Permission Denied (os error 13))",
    "Zarnwick is not allowed to read or write a required configuration file. Please check file permissions. (I/O error: Permission Denied (os error 13))",
  ],
  [
    "the German refused file",
    new Error("Keine Berechtigung"),
    "Zarnwick darf eine benötigte Konfigurationsdatei nicht lesen oder schreiben. Bitte prüfe die Dateirechte. (Keine Berechtigung)",
    "Zarnwick is not allowed to read or write a required configuration file. Please check file permissions. (Keine Berechtigung)",
  ],
  ...["Another Zarnwick window is busy", "locked by another instance", "a Transaction is already in progress", "flock on journal/transaction.lock"].map(
    (text): [string, unknown, string, string] => [
      `the lock: ${text}`,
      new Error(text),
      `Ein anderes Zarnwick-Fenster führt gerade Änderungen aus. Bitte warte einen Moment oder schließe das andere Fenster. (${text})`,
      `Another Zarnwick window is currently applying changes. Please wait a moment or close the other window. (${text})`,
    ],
  ),
  ["invalid input", new Error("Invalid input:   bad hex"), "Die Eingabe ist ungültig. (bad hex)", "The input is invalid. (bad hex)"],
  ["German invalid input", "ungültige Eingabe: zu lang", "Die Eingabe ist ungültig. (zu lang)", "The input is invalid. (zu lang)"],
  [
    "an unsupported capability",
    new Error("Capability not supported: blur"),
    "Diese Funktion wird von der aktuellen Terminal-/System-Kombination nicht unterstützt. (blur)",
    "This feature is not supported by the current terminal/system combination. (blur)",
  ],
  [
    "the other capability wording",
    new Error("capability unsupported: opacity"),
    "Diese Funktion wird von der aktuellen Terminal-/System-Kombination nicht unterstützt. (opacity)",
    "This feature is not supported by the current terminal/system combination. (opacity)",
  ],
  [
    "German capability",
    new Error("Nicht unterstützt: Deckkraft"),
    "Diese Funktion wird von der aktuellen Terminal-/System-Kombination nicht unterstützt. (Deckkraft)",
    "This feature is not supported by the current terminal/system combination. (Deckkraft)",
  ],
  ["no blur", new Error("Foot does not support background blur"), "Foot unterstützt keine native Hintergrund-Unschärfe.", "Foot does not support native background blur."],
  ["German no blur", new Error("Konsole unterstützt kein Hintergrund-Weichzeichnen"), "Konsole unterstützt keine native Hintergrund-Unschärfe.", "Konsole does not support native background blur."],
  ...["config.jsonc is not valid JSONC: x", "config.jsonc must contain a JSON object", "config.jsonc ist kein gültiges JSONC: x", "config.jsonc muss ein JSON-Objekt enthalten"].map(
    (text): [string, unknown, string, string] => [
      `unreadable configuration: ${text}`,
      new Error(text),
      "Die Konfigurationsdatei konnte nicht gelesen werden.",
      "The configuration file could not be parsed.",
    ],
  ),
  ...["fastfetch (not installed)", "Could not start fastfetch", "fastfetch konnte nicht gestartet werden"].map(
    (text): [string, unknown, string, string] => [
      `no fastfetch: ${text}`,
      new Error(text),
      "Fastfetch ist auf diesem System nicht installiert oder konnte nicht gestartet werden.",
      "Fastfetch is not installed or could not be started on this system.",
    ],
  ),
  ...["validation failed", "Validation failed:  ", "Prüfung fehlgeschlagen:"].map((text): [string, unknown, string, string] => [
    `a bare validation failure: ${JSON.stringify(text)}`,
    new Error(text),
    "Die Prüfung der Eingabe ist fehlgeschlagen.",
    "Input validation failed.",
  ]),
  ["a validation failure with its text", new Error("Validation failed:  Segment list too long"), "Segment list too long", "Segment list too long"],
  ["a German validation failure with its text", new Error("Prüfung fehlgeschlagen: zu viele"), "zu viele", "zu viele"],
  ["anything else", new Error("Something odd"), "Something odd", "Something odd"],
  ["a kind that is not explained", new BackendCommandError("internal", "Internal error: boom"), "Internal error: boom", "Internal error: boom"],
  ["a text value", "plain words", "plain words", "plain words"],
  ["another value", 42, "42", "42"],
  ["a type error from elsewhere", new TypeError("x is undefined"), "x is undefined", "x is undefined"],
  ["not a prefix in the middle", new Error("note: invalid input: x"), "note: invalid input: x", "note: invalid input: x"],
];

describe("errorText", () => {
  it.each(RULES)("maps %s", (_, error, de, en) => {
    expect(errorText(error, DE)).toBe(de);
    expect(errorText(error, EN)).toBe(en);
  });

  it("shows the name text, not the text after the colon, for a failed validation of the name", () => {
    const failure = toCommandFailure({ kind: "validation_failed", message: "design failed validation: name" });
    expect(errorText(failure, DE)).toBe("Bitte gib deinem Design einen Namen.");
    expect(errorText(failure, EN)).toBe("Please enter a name for your design.");
  });

  it("explains every explained kind with its own catalogue text", () => {
    for (const kind of EXPLAINED_ERROR_KINDS) {
      const shown = errorText(new BackendCommandError(kind, "m"), EN);
      expect(shown).toBe(`${CATALOGUE.en.errors[kind]} (m)`);
    }
  });

  it("falls back to the German text where the lookup lacks the four own texts", () => {
    const bare: TextLookup = (key, values, defaultText) => translate({ de: {}, en: {} }, "en", key, values, defaultText);
    expect(errorText(new Error("name: must not be empty"), bare)).toBe("Bitte gib deinem Design einen Namen.");
    expect(errorText(new Error("Fastfetch does not offer the module 'Gpu'"), bare)).toBe(
      "Deine Fastfetch-Version kennt das Modul 'Gpu' nicht.",
    );
  });
});
