// Helpers both the system-information and the prompt zone use.
import { isObject } from "../design/values";
import type { TextLookup } from "../i18n";
import { ownZoneStatus } from "../inspector/status";
import type { ZoneInspectorProps } from "../workbench/zoneInspectorProps";

/** Each palette preset's foreground and background, in order, for colour suggestions. */
export function presetColours(presets: readonly unknown[]): string[] {
  const out: string[] = [];
  for (const p of presets) {
    if (!isObject(p)) continue;
    if (typeof p.fg_hex === "string") out.push(p.fg_hex);
    if (typeof p.bg_hex === "string") out.push(p.bg_hex);
  }
  return out;
}

/** Runs one save, hands a failure to the page's error display, and refreshes the draft either way. */
export async function saveThenRefresh(
  save: () => Promise<unknown>,
  refresh: () => Promise<void>,
  onError: (error: unknown) => void,
): Promise<boolean> {
  let ok = true;
  try {
    await save();
  } catch (error) {
    ok = false;
    onError(error);
  }
  await refresh();
  return ok;
}

/** The frame properties every zone sets the same way. */
export function zoneFrame(props: ZoneInspectorProps, texts: string, dirty: boolean, t: TextLookup) {
  return {
    zoneId: props.zoneId,
    title: t(`${texts}.title`),
    helpText: t(`${texts}.help`),
    terminalName: props.terminalName,
    status: ownZoneStatus(dirty, props.appliedThisSession),
    canReset: dirty && props.baseline !== null,
    onClose: props.onClose,
    forceAdvancedOpen: props.forceAdvancedOpen,
  };
}
