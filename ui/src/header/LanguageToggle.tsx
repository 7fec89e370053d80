import { useLanguage } from "../i18n";

/** Switches the interface between German and English; the shell then reloads the backend's texts. */
export function LanguageToggle() {
  const { language, t, setLanguage } = useLanguage();
  const english = language.startsWith("en");
  const next = english ? "de" : "en";
  const label = t("header.languageSwitch", { next: next.toUpperCase() });
  return (
    <button
      type="button"
      className="zw-header-button zw-language-toggle"
      data-testid="language-toggle"
      aria-label={label}
      title={label}
      onClick={() => void setLanguage(next)}
    >
      {english ? "EN" : "DE"}
    </button>
  );
}
