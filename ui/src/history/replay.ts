import { fastfetchArgs } from "../design/fastfetchArgs";
import {
  letterSpacingAdjustable,
  lineHeightAdjustable,
  type FetchExtras,
  type PromptRule,
  type WorkingDesign,
} from "../design/record";

export interface ReplayCall {
  cmd: string;
  args: Record<string, unknown>;
}

export const NO_BAR_STYLE = {
  elapsed: null,
  total: null,
  width: null,
  border_left: null,
  border_right: null,
  color_elapsed: null,
  color_total: null,
  color_border: null,
};

/** Every key of the current map as removed, then the target's entries. */
export function replacingMap(current: Record<string, string>, target: Record<string, string>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const key of Object.keys(current)) out[key] = "";
  return Object.assign(out, target);
}

/** All thirteen extras, each unset one in the form that clears it. */
export function fullExtras(x: FetchExtras | null): Required<FetchExtras> {
  const e = x ?? {};
  return {
    logo_position: e.logo_position ?? "",
    logo_preserve_aspect_ratio: e.logo_preserve_aspect_ratio ?? false,
    logo_spin: e.logo_spin ?? false,
    logo_spin_speed: e.logo_spin_speed ?? 0,
    logo_spin_tilt: e.logo_spin_tilt ?? -32768,
    key_language: e.key_language ?? "",
    size_binary_prefix: e.size_binary_prefix ?? "",
    size_ndigits: e.size_ndigits ?? -1,
    space_before_unit: e.space_before_unit ?? "",
    trailing_zeros: e.trailing_zeros ?? "",
    disk_health: e.disk_health ?? false,
    show_empty_ram_slots: e.show_empty_ram_slots ?? false,
    show_all_ips: e.show_all_ips ?? false,
  };
}

const setsSomething = (rule: PromptRule) =>
  (rule.show !== undefined && rule.show !== null) || (rule.min_seconds !== undefined && rule.min_seconds !== null);

/**
 * The target's rules, and a reset for each rule the current prompt set that the target does not
 * name: an empty rule list changes nothing. The user's name is the one ruled module the segment
 * save can drop; a reset of a module no longer in the prompt would be refused.
 */
function replacingRules(current: readonly PromptRule[], target: WorkingDesign): PromptRule[] {
  const named = new Set(target.promptRules.map((rule) => rule.module));
  const resets = current
    .filter((rule) => setsSomething(rule) && !named.has(rule.module))
    .filter((rule) => rule.module !== "username" || target.segments.includes("user"))
    .map((rule) => ({ module: rule.module, show: null, min_seconds: null }));
  return [...target.promptRules, ...resets];
}

/** The calls that put the target record back into the draft, in order. */
export function buildReplayCalls(target: WorkingDesign, current: WorkingDesign): ReplayCall[] {
  const terminalId = target.terminalId;
  const calls: ReplayCall[] = [];
  const call = (cmd: string, args: Record<string, unknown>) => calls.push({ cmd, args });

  call("v2_save_draft_colors", { terminalId, bgHex: target.bg, fgHex: target.fg });
  call("v2_save_draft_transparency", { opacity: target.opacity, blur: target.blur });
  call("v2_save_draft_font_cursor", {
    terminalId,
    fontFamily: target.fontFamily,
    fontSize: target.fontSize,
    cursorStyle: target.cursorStyle,
  });
  const lineHeightPercent = lineHeightAdjustable(target.capabilities) ? target.lineHeightPercent : null;
  const letterSpacingPx = letterSpacingAdjustable(target.capabilities) ? target.letterSpacingPx : null;
  if (lineHeightPercent !== null || letterSpacingPx !== null) {
    call("v2_save_draft_font_spacing", { terminalId, lineHeightPercent, letterSpacingPx });
  }
  call("v2_save_draft_cursor_effects", { terminalId, cursorBlink: target.cursorBlink, cursorTrail: target.cursorTrail });
  call("v2_save_draft_cursor_color", { terminalId, hex: target.cursorColor ?? "" });
  call("v2_save_draft_window_details", {
    terminalId,
    ansi: target.ansi.length === 16 ? [...target.ansi] : null,
    padding: target.padding,
    hideDecorations: target.hideDecorations,
  });
  if (target.padding === null && current.padding !== null) call("v2_clear_draft_padding", { terminalId });
  const img = target.backgroundImage;
  call("v2_save_draft_background_image", {
    terminalId,
    path: img ? img.path : "",
    fit: img ? img.fit : null,
    visibility: img ? img.visibility : null,
    position: img ? img.position : null,
    linear: img ? img.linear : null,
    tintGaps: img ? img.tintGaps : null,
    flip: img ? img.flip : null,
  });
  const overrides: Record<string, unknown> = {
    logoGradientTo: target.logoGradientTo ?? "",
    sysinfoValueColor: target.valueColor ?? "",
    barStyle: target.barStyle ? { ...target.barStyle } : { ...NO_BAR_STYLE },
    groupTitles: [...target.groupTitles],
    groupColors: [...target.groupColors],
    itemKeyColors: { ...target.itemKeyColors },
    itemValueColors: { ...target.itemValueColors },
  };
  if (!target.logoColorOwn) overrides.logoColor = "";
  if (!target.sysinfoColorOwn) overrides.sysinfoColor = "";
  if (!target.barModeOwn) overrides.barMode = "";
  if (!target.sysinfoSeparatorOwn) overrides.sysinfoSeparator = "";
  call("v2_save_draft_fastfetch", { args: fastfetchArgs(target, overrides) });
  // The zone save does not carry the extras, yet the logo and system-information zones count them.
  const targetExtras = fullExtras(target.ffExtras);
  if (JSON.stringify(targetExtras) !== JSON.stringify(fullExtras(current.ffExtras))) {
    call("v2_save_draft_fastfetch_extras", { extras: targetExtras });
  }
  call("v2_save_draft_sysinfo_items", {
    itemLabels: replacingMap(current.itemLabels, target.itemLabels),
    itemIcons: replacingMap(current.itemIcons, target.itemIcons),
  });
  call("v2_save_draft_prompt", { segments: [...target.segments] });
  call("v2_save_draft_prompt_colors", { accentHex: target.accent, segColors: replacingMap(current.segColors, target.segColors) });
  call("v2_save_draft_prompt_options", {
    addNewline: target.addNewline,
    transient: target.transient,
    separator: target.separator,
  });
  const symbols = replacingMap(current.segmentSymbols, target.segmentSymbols);
  for (const key of Object.keys(symbols)) if (!target.segments.includes(key)) delete symbols[key];
  call("v2_save_draft_prompt_details", {
    twoLine: target.promptTwoLine,
    symbol: target.promptSymbol ?? "",
    rules: replacingRules(current.promptRules, target),
    segmentSymbols: symbols,
    shortDir: target.shortDir,
    rightPrompt: target.rightPrompt ?? "",
  });
  const a = target.animation;
  call("v2_save_draft_animation", {
    terminalId,
    change: {
      kind: a.kind === "custom" ? null : a.kind,
      speed: a.speed,
      repetitions: a.repetitions,
      transition: a.transition,
      showSysinfo: a.show_sysinfo,
      playAtStart: a.play_at_start,
    },
  });
  return calls;
}

export type Send = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

/** Sends the calls one after the other; the first failure stops the rest. */
export async function runReplayCalls(calls: readonly ReplayCall[], send: Send): Promise<void> {
  for (const c of calls) await send(c.cmd, c.args);
}
