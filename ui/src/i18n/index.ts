export { CATALOGUE, translate, interpolate, catalogueKeys } from "./catalogue";
export {
  LANGUAGE_STORAGE_KEY,
  readStoredLanguage,
  normaliseLanguage,
  applyLanguage,
  startLanguage,
  announceBackendLanguage,
} from "./language";
export { LanguageProvider, useLanguage, type LanguageState, type TextLookup } from "./LanguageContext";
export type { Catalogue, Language, LanguageTexts, TextValues } from "./types";
