// Mounting a zone inspector over the fake transport, for the zone tests.
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";
import { WorkbenchApi } from "../bridge/workbenchApi";
import type { WorkingDesign } from "../design";
import { EntryDropProvider } from "../dialogs/entryDrop";
import { LanguageProvider, type Language } from "../i18n";
import { settle as settleOnce } from "../test/dom";
import { FakeTransport } from "../test/fakeTransport";
import { record } from "../test/records";
import type { ZoneInspectorProps } from "../workbench/zoneInspectorProps";
import type { ComponentType } from "react";

export const ALL_FEATURES = [
  "font_custom",
  "cursor_shape",
  "cursor_blink",
  "cursor_trail",
  "prompt_starship",
  "fastfetch_support",
  "opacity_support",
  "blur_support",
  "cursor_color",
  "custom_palette",
  "padding",
  "logo_image",
  "background_image",
  "background_image_position",
  "background_image_scaling",
  "background_image_flip",
  "hide_decorations",
  "font_line_height",
  "font_letter_spacing",
];

/** A full capability report: every feature supported except the ones given otherwise. */
export function caps(changes: Record<string, string> = {}): Record<string, unknown> {
  return Object.fromEntries(
    ALL_FEATURES.map((f) => [f, { status: changes[f] ?? "supported", reason: changes[f] === "partial" ? `${f} partly` : null }]),
  );
}

/** The test record with the given working-design fields on top. */
export function design(fields: Partial<WorkingDesign> = {}, capabilities = caps()): WorkingDesign {
  return { ...record({}, { terminal_id: "kitty", ...capabilities }), ...fields };
}

/** Reads a zone makes once when it opens; the logs of its operations leave them out. */
const OPENING_READS = ["v2_list_palette_presets", "v2_list_monospace_fonts"];

/** A fresh fake program for each test; `sent` and `names` leave out the reads made at opening. */
export function fakeProgram() {
  let fake = new FakeTransport();
  beforeEach(() => {
    fake = new FakeTransport().install();
  });
  afterEach(() => {
    vi.useRealTimers();
    cleanup();
    fake.uninstall();
    localStorage.clear();
  });
  const sent = () => fake.sent.filter((s) => !OPENING_READS.includes(s.cmd));
  return { fake: () => fake, sent, names: () => sent().map((s) => s.cmd) };
}

export async function settle(): Promise<void> {
  for (let turn = 0; turn < 6; turn++) await settleOnce();
}

/** A zone inspector's properties: quiet defaults, the given ones on top. */
export function zoneProps(given: Partial<ZoneInspectorProps> & { design: WorkingDesign }): ZoneInspectorProps {
  return {
    zoneId: "background",
    baseline: null,
    appliedThisSession: false,
    terminalName: "Kitty",
    palettePresets: [],
    segmentId: null,
    fastfetchModules: [],
    starshipModules: [],
    disks: [],
    forceAdvancedOpen: false,
    onClose: () => {},
    refreshDraft: async () => {},
    onError: () => {},
    onToast: () => {},
    ...given,
  };
}

/** Renders a zone; the draft refresh shows in the log as the view read it makes. */
export function mountZone(
  Zone: ComponentType<ZoneInspectorProps>,
  d: WorkingDesign,
  options: { baseline?: WorkingDesign | null; language?: Language; palettePresets?: unknown[]; forceAdvancedOpen?: boolean } = {},
) {
  const handlers = {
    onError: vi.fn(),
    onToast: vi.fn(),
    onClose: vi.fn(),
    showBackgroundPicture: vi.fn(),
    refreshDraft: vi.fn(async () => {
      await WorkbenchApi.readTerminalColors(d.terminalId);
    }),
  };
  const props = (next: WorkingDesign): ZoneInspectorProps =>
    zoneProps({
      zoneId: Zone.name === "WindowZone" ? "background" : "font-cursor",
      design: next,
      baseline: options.baseline === undefined ? d : options.baseline,
      palettePresets: options.palettePresets ?? [],
      forceAdvancedOpen: options.forceAdvancedOpen ?? true,
      ...handlers,
    });
  const tree = (next: WorkingDesign) => (
    <LanguageProvider initialLanguage={options.language ?? "de"}>
      <EntryDropProvider>
        <Zone {...props(next)} />
      </EntryDropProvider>
    </LanguageProvider>
  );
  const view = render(tree(d));
  return { ...handlers, view, rerender: (next: WorkingDesign) => view.rerender(tree(next)) };
}
