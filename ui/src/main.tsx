import "@fontsource-variable/inter/wght.css";
import "@fontsource-variable/jetbrains-mono/wght.css";
import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installDragRegions } from "./bridge";
import { startLanguage } from "./i18n";

const root = document.getElementById("root");
installDragRegions();
// The language is settled before the first screen is drawn; the shell tells the backend
// before its first data call, so its messages arrive in the same language.
const language = startLanguage();
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App initialLanguage={language} />
    </StrictMode>,
  );
}
