import { DE } from "./catalogue.de";
import { EN } from "./catalogue.en";
import type { Catalogue, Language, TextValues } from "./types";

export const CATALOGUE: Catalogue = { de: DE, en: EN };

const PLACEHOLDER = /\{\{(\w+)\}\}/g;

function rawText(catalogue: Catalogue, language: Language, key: string): string | undefined {
  const dot = key.indexOf(".");
  if (dot <= 0) return undefined;
  const space = catalogue[language]?.[key.slice(0, dot)];
  if (!space || !Object.prototype.hasOwnProperty.call(space, key.slice(dot + 1))) return undefined;
  const text = space[key.slice(dot + 1)];
  return typeof text === "string" ? text : undefined;
}

// Both languages put only 1 into "one"; the rule object still decides, so a third language
// would get its own.
const pluralRules = new Map<Language, Intl.PluralRules>();
function pluralSuffix(language: Language, count: number): "_one" | "_other" {
  let rules = pluralRules.get(language);
  if (!rules) {
    rules = new Intl.PluralRules(language);
    pluralRules.set(language, rules);
  }
  return rules.select(count) === "one" ? "_one" : "_other";
}

function findText(catalogue: Catalogue, language: Language, key: string, values?: TextValues): string | undefined {
  const count = values?.count;
  if (typeof count === "number" && Number.isFinite(count)) {
    const plural = key + pluralSuffix(language, count);
    const found = rawText(catalogue, language, plural);
    if (found !== undefined) return found;
  }
  return rawText(catalogue, language, key);
}

/** Fills "{{name}}" placeholders as they are; the rendering escapes them. */
export function interpolate(text: string, values?: TextValues): string {
  if (!values) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) && values[name] !== undefined && values[name] !== null
      ? String(values[name])
      : whole,
  );
}

/** The key's text in the language, else in German, else the caller's default, else the key. */
export function translate(
  catalogue: Catalogue,
  language: Language,
  key: string,
  values?: TextValues,
  defaultText?: string,
): string {
  const text =
    findText(catalogue, language, key, values) ?? (language === "de" ? undefined : findText(catalogue, "de", key, values));
  if (text !== undefined) return interpolate(text, values);
  if (defaultText !== undefined) return interpolate(defaultText, values);
  return key;
}

/** Every full key of one language, in catalogue order. */
export function catalogueKeys(texts: Record<string, Record<string, string>>): string[] {
  return Object.entries(texts).flatMap(([space, entries]) => Object.keys(entries).map((k) => `${space}.${k}`));
}
