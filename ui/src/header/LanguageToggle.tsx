import { useLanguage } from "../i18n";

/** Switches the interface between German and English. */
export function LanguageToggle() {
  const { language, setLanguage } = useLanguage();
  const english = language.startsWith("en");
  return (
    <button type="button" data-testid="language-toggle" onClick={() => setLanguage(english ? "de" : "en")}>
      {english ? "EN" : "DE"}
    </button>
  );
}
