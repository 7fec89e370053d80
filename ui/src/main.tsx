import "@fontsource-variable/inter/wght.css";
import "@fontsource-variable/jetbrains-mono/wght.css";
import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installDragRegions } from "./bridge";
import { LanguageProvider, announceBackendLanguage, startLanguage } from "./i18n";

const root = document.getElementById("root");
installDragRegions();
// The language is settled before the first screen is drawn, and the backend hears it before
// any data call, so its messages arrive in the same language.
const language = startLanguage();
void announceBackendLanguage(language);
if (root) {
  createRoot(root).render(
    <StrictMode>
      <LanguageProvider initialLanguage={language}>
        <App />
      </LanguageProvider>
    </StrictMode>,
  );
}
