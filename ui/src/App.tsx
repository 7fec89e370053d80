import type { Language } from "./i18n";
import { WorkbenchRoot } from "./shell";

export function App({ initialLanguage }: { initialLanguage: Language }) {
  return <WorkbenchRoot initialLanguage={initialLanguage} />;
}
