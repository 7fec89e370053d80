import type { WorkingDesign } from "./record";

export type ZoneId = "background" | "fontCursor" | "logo" | "sysinfo" | "prompt";
export const ZONES: readonly ZoneId[] = ["background", "fontCursor", "logo", "sysinfo", "prompt"];

type Key = readonly unknown[];

const lower = (v: string | null | undefined) => (v ?? null) === null ? null : v!.toLowerCase();
const asBool = (v: unknown) => v === true;
const hundredths = (v: number | null | undefined) => (typeof v === "number" ? Math.round(v * 100) : null);
const orNull = (v: unknown) => (v === undefined ? null : v);
const orDefault = <T>(v: T | null | undefined, d: T) => (v === undefined || v === null ? d : v);
// Maps compare by their entries, not by the order the backend happened to send their keys in.
function canonical(v: unknown): unknown {
  if (Array.isArray(v)) return v.map(canonical);
  if (v !== null && typeof v === "object") {
    const o = v as Record<string, unknown>;
    return Object.fromEntries(
      Object.keys(o)
        .filter((k) => o[k] !== undefined)
        .sort()
        .map((k) => [k, canonical(o[k])]),
    );
  }
  return v;
}
const json = (v: unknown) => JSON.stringify(canonical(v ?? null));

function backgroundKey(r: WorkingDesign): Key {
  const img = r.backgroundImage;
  return [
    img
      ? [img.path, img.fit, hundredths(img.visibility), img.position, img.linear, img.tintGaps, img.flip]
      : null,
    lower(r.bg),
    lower(r.fg),
    (r.ansi ?? []).map((c) => c.toLowerCase()),
    hundredths(r.opacity),
    asBool(r.blur),
    asBool(r.hideDecorations),
    orNull(r.padding),
  ];
}

function fontCursorKey(r: WorkingDesign): Key {
  return [
    r.fontFamily,
    r.fontSize,
    orDefault(r.lineHeightPercent, 100),
    orDefault(r.letterSpacingPx, 0),
    r.cursorStyle,
    asBool(r.cursorBlink),
    asBool(r.cursorTrail),
    lower(orDefault(r.cursorColor, "")),
  ];
}

function logoKey(r: WorkingDesign): Key {
  const x = r.ffExtras ?? {};
  const a = r.animation;
  return [
    asBool(r.showLogo),
    asBool(r.logoSmall),
    r.logoStyle,
    orNull(r.logoDistro),
    orDefault(r.logoColorOwn, true),
    lower(r.logoColor),
    lower(orDefault(r.logoGradientTo, "")),
    r.logoText,
    orNull(r.logoImagePath),
    r.logoLetterStyle,
    r.logoWidth,
    r.logoType,
    json(r.logoLineColors),
    orNull(x.logo_position),
    orNull(x.logo_spin_speed),
    orNull(x.logo_spin_tilt),
    asBool(x.logo_preserve_aspect_ratio),
    asBool(x.logo_spin),
    a ? [a.kind, a.speed, a.repetitions, a.transition, a.show_sysinfo, a.play_at_start] : null,
  ];
}

// A box left without a title is drawn untitled: a title left out equals an empty one.
export function untitledTrimmed(titles: readonly string[] | null | undefined): string[] {
  const out = [...(titles ?? [])];
  while (out.length > 0 && out[out.length - 1] === "") out.pop();
  return out;
}

function sysinfoKey(r: WorkingDesign): Key {
  const x = r.ffExtras ?? {};
  return [
    ...[r.showSysinfo, r.runAtStart, r.showSysinfoIcons, r.showTemps, r.barTrafficLight, r.alignValues, r.treePrefixes].map(
      asBool,
    ),
    r.sysinfoStyle,
    orDefault(r.sysinfoColorOwn, true),
    orDefault(r.barModeOwn, true),
    orDefault(r.sysinfoSeparatorOwn, true),
    lower(r.sysinfoColor),
    lower(orDefault(r.valueColor, "")),
    r.sysinfoSeparator,
    orDefault(r.alignGap, 0),
    r.barMode,
    r.groupBox,
    json(untitledTrimmed(r.groupTitles)),
    ...[r.barStyle, r.groupColors, r.itemKeyColors, r.itemValueColors, r.itemLabels, r.itemIcons, r.sysinfoModules].map(
      json,
    ),
    orNull(x.key_language),
    orNull(x.size_binary_prefix),
    orNull(x.size_ndigits),
    orNull(x.space_before_unit),
    orNull(x.trailing_zeros),
    asBool(x.disk_health),
    asBool(x.show_empty_ram_slots),
    asBool(x.show_all_ips),
  ];
}

// A rule with neither visibility nor threshold keeps the module's default, as no rule does:
// the view lists one for every such module of a draft prompt and none for the live one.
const settingRules = (rules: WorkingDesign["promptRules"]) =>
  (rules ?? []).filter((rule) => orNull(rule.show) !== null || orNull(rule.min_seconds) !== null);

function promptKey(r: WorkingDesign): Key {
  return [
    lower(r.accent),
    r.separator,
    asBool(r.addNewline),
    asBool(r.transient),
    asBool(r.shortDir),
    r.promptTwoLine,
    orDefault(r.rightPrompt, ""),
    orDefault(r.promptSymbol, ""),
    ...[r.segments, r.segColors, settingRules(r.promptRules), r.segmentSymbols].map(json),
  ];
}

const KEYS: Record<ZoneId, (r: WorkingDesign) => Key> = {
  background: backgroundKey,
  fontCursor: fontCursorKey,
  logo: logoKey,
  sysinfo: sysinfoKey,
  prompt: promptKey,
};

/** Whether a zone of the record differs from the baseline; without a baseline nothing changed. */
export function zoneChanged(zone: ZoneId, record: WorkingDesign, baseline: WorkingDesign | null | undefined): boolean {
  if (!baseline) return false;
  return json(KEYS[zone](record)) !== json(KEYS[zone](baseline));
}

export const windowZoneChanged = (r: WorkingDesign, b?: WorkingDesign | null) => zoneChanged("background", r, b);
export const fontCursorZoneChanged = (r: WorkingDesign, b?: WorkingDesign | null) => zoneChanged("fontCursor", r, b);
export const logoZoneChanged = (r: WorkingDesign, b?: WorkingDesign | null) => zoneChanged("logo", r, b);
export const sysinfoZoneChanged = (r: WorkingDesign, b?: WorkingDesign | null) => zoneChanged("sysinfo", r, b);
export const promptZoneChanged = (r: WorkingDesign, b?: WorkingDesign | null) => zoneChanged("prompt", r, b);

export function changedZones(record: WorkingDesign, baseline: WorkingDesign | null | undefined): ZoneId[] {
  return ZONES.filter((z) => zoneChanged(z, record, baseline));
}
