import "@fontsource-variable/inter/wght.css";
import "@fontsource-variable/jetbrains-mono/wght.css";
import "./styles.css";
import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installDragRegions } from "./bridge";
import { startLanguage } from "./i18n";
import { WorkbenchController, drawFirstScreen } from "./shell";

const root = document.getElementById("root");
installDragRegions();
// The language is settled before the first screen is drawn; the shell tells the backend
// before its first data call, so its messages arrive in the same language.
const language = startLanguage();
if (root) {
  // The start-up calls go out first; the first screen is drawn with their answers, at once, so
  // the frame after it shows the filled gallery.
  const controller = new WorkbenchController();
  drawFirstScreen(controller.startEarly(language), () =>
    flushSync(() =>
      createRoot(root).render(
        <StrictMode>
          <App initialLanguage={language} controller={controller} />
        </StrictMode>,
      ),
    ),
  );
}
