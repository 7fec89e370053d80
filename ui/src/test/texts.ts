import { CATALOGUE, translate, type Language, type TextLookup } from "../i18n";

/** The catalogue's texts in one language, as the language provider would look them up. */
export const textLookup =
  (language: Language): TextLookup =>
  (key, values, defaultText) =>
    translate(CATALOGUE, language, key, values, defaultText);
