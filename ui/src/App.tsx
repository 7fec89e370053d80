import type { Language } from "./i18n";
import { DEFAULT_SLOTS, WorkbenchRoot, type SlotProps, type WorkbenchController } from "./shell";
import { SymbolPicker } from "./symbols";

const ShellDialogs = DEFAULT_SLOTS.Dialogs;

// No zone opens the symbol browser yet: a hidden opener beside the dialogs keeps it, and its
// separately loaded data, in the page until the font zone carries it.
function DialogsWithSymbolBrowser(props: SlotProps) {
  return (
    <>
      <ShellDialogs {...props} />
      <div hidden data-testid="symbol-picker-host">
        <SymbolPicker variant="button" />
      </div>
    </>
  );
}

const SLOTS = { Dialogs: DialogsWithSymbolBrowser };

export function App({ initialLanguage, controller }: { initialLanguage: Language; controller?: WorkbenchController }) {
  return <WorkbenchRoot initialLanguage={initialLanguage} controller={controller} slots={SLOTS} />;
}
