export type Language = "de" | "en";

/** One language's texts: namespace → key inside the namespace → text. */
export type LanguageTexts = Record<string, Record<string, string>>;

export type Catalogue = Record<Language, LanguageTexts>;

export type TextValues = Record<string, unknown>;
