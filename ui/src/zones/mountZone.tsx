// Renders one zone inspector over the fake program, with a refresh and an error display to watch.
import { render } from "@testing-library/react";
import type { ComponentType } from "react";
import { vi } from "vitest";
import { EntryDropProvider } from "../dialogs/entryDrop";
import { LanguageProvider, type Language } from "../i18n";
import { record } from "../test/records";
import type { ZoneInspectorProps } from "../workbench/zoneInspectorProps";
import { zoneProps } from "./testZone";

export function mountZone(
  Zone: ComponentType<ZoneInspectorProps>,
  base: Partial<ZoneInspectorProps>,
  view: Record<string, unknown>,
  extra: Partial<ZoneInspectorProps> = {},
  language: Language = "en",
) {
  const refreshDraft = vi.fn(async () => {});
  const onError = vi.fn();
  const props = zoneProps({ zoneId: "sysinfo", design: record(view), onClose: vi.fn(), refreshDraft, onError, onToast: vi.fn(), ...base, ...extra });
  const tree = (design = props.design) => (
    <LanguageProvider initialLanguage={language}>
      <EntryDropProvider>
        <Zone {...props} design={design} />
      </EntryDropProvider>
    </LanguageProvider>
  );
  const utils = render(tree());
  const rerender = (next: Record<string, unknown>) => utils.rerender(tree(record(next)));
  return { refreshDraft, onError, rerender };
}
