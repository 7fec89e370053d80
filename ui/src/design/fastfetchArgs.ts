import type { WorkingDesign } from "./record";

export type FastfetchArgs = Record<string, unknown>;

const AUTO_COLOR_STYLES = ["distro", "minimal", "image"];
const emptyToNull = (v: string | null | undefined) => (v === undefined || v === null || v === "" ? null : v);
const nonEmptyOrNull = <T extends object>(v: T) => (Object.keys(v).length > 0 ? v : null);

/** The whole logo and system-information state for the fastfetch draft save. */
export function fastfetchArgs(r: WorkingDesign, overrides: FastfetchArgs = {}): FastfetchArgs {
  const style = typeof overrides.logoStyle === "string" ? overrides.logoStyle : r.logoStyle;
  const withheld = !r.logoColorOwn && (style === r.logoStyle || AUTO_COLOR_STYLES.includes(style));
  const out: FastfetchArgs = {
    showLogo: r.showLogo,
    logoStyle: r.logoStyle,
    logoText: emptyToNull(r.logoText),
    logoLetters: style === "generated" ? r.logoText : null,
    logoLetterStyle: emptyToNull(r.logoLetterStyle),
    logoSmall: r.logoSmall,
    logoDistro: r.logoDistro,
    logoColor: withheld ? null : emptyToNull(r.logoColor),
  };
  if (!r.logoColorOwn && !withheld && !("logoColor" in overrides)) out.logoColorAuto = true;
  out.logoGradientTo = r.logoGradientTo;
  if (style === "custom") out.logoLineColors = r.logoLineColors;
  if (style === "image") {
    out.logoImagePath = r.logoImagePath;
    out.logoWidth = r.logoWidth;
  }
  out.logoType = emptyToNull(r.logoType);
  Object.assign(out, {
    showSysinfo: r.showSysinfo,
    sysinfoStyle: r.sysinfoStyle,
    sysinfoModules: r.sysinfoModules,
    sysinfoColor: r.sysinfoColorOwn ? r.sysinfoColor : null,
    runAtStart: r.runAtStart,
    barMode: r.barModeOwn ? r.barMode : null,
    barStyle: r.barStyle,
    treePrefixes: r.treePrefixes,
    groupBox: emptyToNull(r.groupBox),
    groupTitles: r.groupTitles.length > 0 ? r.groupTitles : null,
    groupColors: r.groupColors.length > 0 ? r.groupColors : null,
    sysinfoValueColor: r.valueColor,
    itemKeyColors: nonEmptyOrNull(r.itemKeyColors),
    itemValueColors: nonEmptyOrNull(r.itemValueColors),
    showSysinfoIcons: r.showSysinfoIcons,
    sysinfoSeparator: r.sysinfoSeparatorOwn ? r.sysinfoSeparator : null,
    alignValues: r.alignValues,
    alignGap: r.alignGap,
    showTemps: r.showTemps,
    barTrafficLight: r.barTrafficLight,
  });
  return { ...out, ...overrides };
}
