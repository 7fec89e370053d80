import type { Language } from "./i18n";
import { WorkbenchRoot, type WorkbenchController } from "./shell";

export function App({ initialLanguage, controller }: { initialLanguage: Language; controller?: WorkbenchController }) {
  return <WorkbenchRoot initialLanguage={initialLanguage} controller={controller} />;
}
