// Loading a catalogue preset into a terminal's draft, step by step, with what its look decides.
import { WorkbenchApi } from "../bridge";
import { isObject } from "../design/values";
import { drawingLines, lookFor } from "./looks";
import type { CataloguePreset } from "./types";

/** The first family of a CSS font list, without quotes. */
export function firstFontFamily(font: string): string {
  return (font.split(",")[0] ?? "").replace(/["']/g, "").trim();
}

/** The fastfetch draft arguments a preset and its look give. */
export function presetFastfetchArgs(preset: CataloguePreset): Record<string, unknown> {
  const look = lookFor(preset.id);
  const lines = drawingLines(look);
  return {
    showLogo: preset.show_logo,
    logoStyle: look.logoStyle,
    logoText: lines ? lines.join("\n") : null,
    logoColor: preset.logo_color || preset.accent,
    logoGradientTo: look.logoGradientTo ?? "",
    showSysinfo: preset.show_sysinfo,
    sysinfoStyle: preset.sysinfo_style,
    sysinfoColor: preset.sysinfo_color,
    sysinfoValueColor: look.valueColor,
    showSysinfoIcons: look.icons,
    sysinfoSeparator: look.keySeparator,
    alignValues: look.alignValues,
    alignGap: look.alignGap,
    treePrefixes: look.treePrefixes,
    groupBox: look.box,
    groupTitles: look.title ? [look.title] : null,
    groupColors: [],
    itemKeyColors: {},
    itemValueColors: {},
    barMode: look.barMode,
    barStyle: look.barStyle ? { ...look.barStyle } : null,
  };
}

/** A failed load; `draftChanged` tells whether a step before the failure had written the draft. */
export class PresetLoadFailure extends Error {
  constructor(readonly cause: unknown, readonly draftChanged: boolean) {
    super("preset load failed");
  }
}

export interface PresetLoadResult {
  id: string;
  name: string;
  view: unknown;
  capabilities: unknown;
}

/** Runs the load's steps in order; the first failure stops them (the steps done stay in the draft). */
export async function runPresetLoad(preset: CataloguePreset, terminalId: string): Promise<PresetLoadResult> {
  const look = lookFor(preset.id);
  let draftChanged = false;
  try {
    const reply = await WorkbenchApi.loadPreset({
      terminalId,
      name: preset.name,
      bgHex: preset.bg,
      fgHex: preset.fg,
      fontFamily: firstFontFamily(preset.font),
      fontSize: preset.font_size,
      cursorStyle: preset.cursor_style,
      segments: [...preset.segments],
    });
    draftChanged = true;
    await WorkbenchApi.saveDraftColors(terminalId, preset.bg, preset.fg);
    const segColors = Object.fromEntries(Object.entries(preset.seg_colors ?? {}).filter(([, c]) => c !== ""));
    await WorkbenchApi.saveDraftPromptColors(preset.accent, segColors);
    await WorkbenchApi.saveDraftFastfetch(presetFastfetchArgs(preset));
    await WorkbenchApi.saveDraftPrompt([...preset.segments]);
    await WorkbenchApi.saveDraftPromptOptions(null, null, look.promptSeparator);
    await WorkbenchApi.saveDraftPromptDetails({ twoLine: null, symbol: look.promptSymbol, rules: null, segmentSymbols: null });
    const [view, capabilities] = await Promise.all([
      WorkbenchApi.readTerminalColors(terminalId),
      WorkbenchApi.getTerminalCapabilities(terminalId),
    ]);
    const r = isObject(reply) ? reply : {};
    return { id: String(r.id ?? "draft"), name: String(r.name ?? preset.name), view, capabilities };
  } catch (error) {
    throw new PresetLoadFailure(error, draftChanged);
  }
}
