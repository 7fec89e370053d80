import { fastfetchArgs } from "../design/fastfetchArgs";
import {
  buildWorkingDesign,
  letterSpacingAdjustable,
  lineHeightAdjustable,
  type FetchExtras,
  type PromptRule,
  type WorkingDesign,
} from "../design/record";

export interface ReplayCall {
  cmd: string;
  args: Record<string, unknown>;
  /** The palette goes only when the draft, after the calls before, holds another one. */
  paletteUnlessHeld?: boolean;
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

// ---- one step of the user's ----

/** View members that describe no part of the draft. */
const NOT_DRAFT = new Set(["terminal_id", "config_found", "draft_dirty"]);
const draftMember = (key: string) => !key.startsWith("live_") && !NOT_DRAFT.has(key);
const same = (a: unknown, b: unknown) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

/**
 * The current record with the target's draft values wherever the two drafts differ: what the
 * step takes back, and nothing of what either record only showed from the live system. Null
 * when a record does not know its view.
 */
export function stepTarget(target: WorkingDesign, current: WorkingDesign): WorkingDesign | null {
  const from = viewOf(target);
  const now = viewOf(current);
  if (!from || !now) return null;
  const view: Record<string, unknown> = { ...now };
  for (const key of new Set([...Object.keys(from), ...Object.keys(now)])) {
    if (draftMember(key) && !same(from[key], now[key])) view[key] = from[key];
  }
  return buildWorkingDesign(view, current.capabilities, { id: target.id, name: target.name, demoCmd: target.demoCmd });
}

/** What the record shows apart from its pictures, names and view. */
const shown = (r: WorkingDesign) => {
  const { source: _s, logoImageDataUrl: _l, backgroundImageDataUrl: _b, id: _i, name: _n, demoCmd: _d, ...rest } = r;
  return JSON.stringify(rest);
};

/** The record's view, when the record still shows what the view gives (none was changed after). */
function viewOf(r: WorkingDesign): Record<string, unknown> | null {
  if (!r.source) return null;
  const rebuilt = buildWorkingDesign(r.source, r.capabilities, { id: r.id, name: r.name, demoCmd: r.demoCmd });
  return shown(rebuilt) === shown(r) ? r.source : null;
}

/** Both records know their views and the drafts behind them are the same. */
export function sameDraft(a: WorkingDesign | null | undefined, b: WorkingDesign | null | undefined): boolean {
  const x = a ? viewOf(a) : null;
  const y = b ? viewOf(b) : null;
  if (!x || !y) return false;
  for (const key of new Set([...Object.keys(x), ...Object.keys(y)])) if (draftMember(key) && !same(x[key], y[key])) return false;
  return true;
}

/** Arguments the saves leave as they are when sent as null. */
const LEAVE_AS_NULL: Record<string, readonly string[]> = {
  v2_save_draft_colors: ["bgHex", "fgHex"],
  v2_save_draft_transparency: ["opacity", "blur"],
  v2_save_draft_font_cursor: ["fontFamily", "fontSize", "cursorStyle"],
  v2_save_draft_font_spacing: ["lineHeightPercent", "letterSpacingPx"],
  v2_save_draft_cursor_effects: ["cursorBlink", "cursorTrail"],
  v2_save_draft_window_details: ["ansi", "padding", "hideDecorations"],
  v2_save_draft_prompt_colors: ["accentHex"],
  v2_save_draft_prompt_options: ["addNewline", "transient", "separator"],
  v2_save_draft_prompt_details: ["twoLine", "symbol", "rules", "segmentSymbols", "shortDir", "rightPrompt"],
};
/** The fastfetch save's layout options that it leaves as they are when sent as null. */
const FETCH_LEAVE_AS_NULL = [
  "barMode", "barStyle", "treePrefixes", "groupBox", "groupTitles", "groupColors", "sysinfoSeparator",
  "alignValues", "alignGap", "showTemps", "barTrafficLight",
];
/** Maps whose entries the saves take one by one. */
const ENTRY_MAPS: Record<string, readonly string[]> = {
  v2_save_draft_prompt_colors: ["segColors"],
  v2_save_draft_sysinfo_items: ["itemLabels", "itemIcons"],
};

function changedEntries(sent: unknown, before: unknown): Record<string, string> {
  const a = (sent ?? {}) as Record<string, string>;
  const b = (before ?? {}) as Record<string, string>;
  return Object.fromEntries(Object.entries(a).filter(([k, v]) => b[k] !== v));
}

/** A call with what it would set unchanged left out (as null, or as an entry not sent). */
function onlyChanged(call: ReplayCall, before: ReplayCall): ReplayCall {
  const args = { ...call.args };
  for (const key of LEAVE_AS_NULL[call.cmd] ?? []) if (same(args[key], before.args[key])) args[key] = null;
  for (const key of ENTRY_MAPS[call.cmd] ?? []) args[key] = changedEntries(args[key], before.args[key]);
  if (call.cmd === "v2_save_draft_fastfetch") {
    const inner = { ...(args.args as Record<string, unknown>) };
    const was = before.args.args as Record<string, unknown>;
    for (const key of FETCH_LEAVE_AS_NULL) if (same(inner[key], was[key])) inner[key] = null;
    args.args = inner;
  }
  return { cmd: call.cmd, args };
}

/**
 * The calls of one undo or redo step: only those whose arguments differ from what the current
 * record would send, each with its unchanged values left out. Without the records' views, the
 * whole target as `buildReplayCalls` sends it.
 */
export function buildStepCalls(target: WorkingDesign, current: WorkingDesign): ReplayCall[] {
  const merged = stepTarget(target, current);
  if (!merged) return buildReplayCalls(target, current);
  const before = new Map(buildReplayCalls(current, current).map((c) => [c.cmd, c]));
  const calls: ReplayCall[] = [];
  for (const call of buildReplayCalls(merged, current)) {
    const was = before.get(call.cmd);
    if (!was) calls.push(call);
    else if (!same(call.args, was.args)) calls.push(onlyChanged(call, was));
  }
  // A new background derives the palette (and the colours that go with it) anew unless the
  // palette was chosen by hand. So the palette is let go first and derived from the target's
  // background; only a palette the derivation does not give is then set by hand.
  const colours = calls.findIndex((c) => c.cmd === "v2_save_draft_colors");
  const details = calls.find((c) => c.cmd === "v2_save_draft_window_details");
  if (colours >= 0 && calls[colours].args.bgHex !== null && details && details.args.ansi !== null) {
    details.paletteUnlessHeld = true;
    const release = { terminalId: details.args.terminalId, ansi: [], padding: null, hideDecorations: null };
    calls.splice(colours, 0, { cmd: "v2_save_draft_window_details", args: release });
  }
  return calls.filter((c) => !emptySave(c));
}

/** A call left with nothing to set. */
function emptySave(call: ReplayCall): boolean {
  const leave = LEAVE_AS_NULL[call.cmd];
  if (!leave) return false;
  const maps = ENTRY_MAPS[call.cmd] ?? [];
  return leave.every((k) => call.args[k] === null) && maps.every((k) => Object.keys(call.args[k] as object).length === 0);
}

export type Send = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

/** Sends the calls one after the other; the first failure stops the rest. */
export async function runReplayCalls(calls: readonly ReplayCall[], send: Send): Promise<void> {
  for (const c of calls) {
    let args = c.args;
    if (c.paletteUnlessHeld) {
      const view = await send("v2_read_terminal_colors", { terminalId: args.terminalId });
      const held = typeof view === "object" && view !== null ? (view as Record<string, unknown>).draft_ansi : undefined;
      if (same(held, args.ansi)) args = { ...args, ansi: null };
      if (emptySave({ cmd: c.cmd, args })) continue;
    }
    await send(c.cmd, args);
  }
}
