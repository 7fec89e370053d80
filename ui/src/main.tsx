import "@fontsource-variable/inter/wght.css";
import "@fontsource-variable/jetbrains-mono/wght.css";
import "./styles.css";
import "./controls.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installDragRegions } from "./bridge";
import { startLanguage } from "./i18n";
import { WorkbenchController } from "./shell";

const root = document.getElementById("root");
installDragRegions();
// The language is settled before the first screen is drawn; the shell tells the backend
// before its first data call, so its messages arrive in the same language.
const language = startLanguage();
if (root) {
  // The start-up calls go out while the first screen is being drawn.
  const controller = new WorkbenchController();
  controller.startEarly(language);
  createRoot(root).render(
    <StrictMode>
      <App initialLanguage={language} controller={controller} />
    </StrictMode>,
  );
}
