import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from "react";
import { CATALOGUE, translate } from "./catalogue";
import { announceBackendLanguage, applyLanguage, startLanguage } from "./language";
import type { Catalogue, Language, TextValues } from "./types";

export type TextLookup = (key: string, values?: TextValues, defaultText?: string) => string;

export interface LanguageState {
  language: Language;
  t: TextLookup;
  setLanguage: (language: Language) => Promise<void>;
  toggleLanguage: () => Promise<void>;
}

const fallbackLookup: TextLookup = (key, values, defaultText) => translate(CATALOGUE, "de", key, values, defaultText);

const LanguageContext = createContext<LanguageState>({
  language: "de",
  t: fallbackLookup,
  setLanguage: async () => {},
  toggleLanguage: async () => {},
});

export interface LanguageProviderProps {
  children?: ReactNode;
  catalogue?: Catalogue;
  initialLanguage?: Language;
  sendBackendLanguage?: (language: string) => Promise<unknown>;
  /** Called after the backend was told, so the shell reloads what carries backend texts. */
  onLanguageChanged?: (language: Language) => void | Promise<void>;
}

export function LanguageProvider(props: LanguageProviderProps) {
  const catalogue = props.catalogue ?? CATALOGUE;
  const [language, setCurrent] = useState<Language>(() => props.initialLanguage ?? startLanguage());
  const latest = useRef(language);
  latest.current = language;
  const { sendBackendLanguage, onLanguageChanged } = props;

  const setLanguage = useCallback(
    async (next: Language) => {
      const applied = applyLanguage(next);
      setCurrent(applied);
      latest.current = applied;
      await announceBackendLanguage(applied, sendBackendLanguage);
      await onLanguageChanged?.(applied);
    },
    [sendBackendLanguage, onLanguageChanged],
  );

  const value = useMemo<LanguageState>(
    () => ({
      language,
      t: (key, values, defaultText) => translate(catalogue, language, key, values, defaultText),
      setLanguage,
      toggleLanguage: () => setLanguage(latest.current === "de" ? "en" : "de"),
    }),
    [catalogue, language, setLanguage],
  );
  return <LanguageContext.Provider value={value}>{props.children}</LanguageContext.Provider>;
}

export function useLanguage(): LanguageState {
  return useContext(LanguageContext);
}
