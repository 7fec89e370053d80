import type { WorkingDesign } from "../design";
import { zoneCountsAsChanged } from "../history/draftHistory";
import type { TextLookup } from "../i18n";
import { CURSOR_LABELS } from "../zones/font/FontCursorZone";
import { SEPARATORS } from "../zones/prompt/segments";
import { WORKBENCH_ZONES, type WorkbenchZone, type WorkbenchZoneId } from "./zones";

export interface StepEntry {
  id: WorkbenchZoneId;
  label: string;
  dirty: boolean;
  meta: string;
}

const LOGO_ART_TEXTS: Record<string, string> = {
  distro: "logoZone.artDistro",
  generated: "logoZone.artLetters",
  custom: "logoZone.artCustom",
  image: "logoZone.artImage",
  minimal: "logoZone.styleMinimal",
  block: "logoZone.styleBlock",
  emblem: "logoZone.styleEmblem",
};

/** Names from the catalogue, never the design's own ids. */
const logoArtName = (style: string, t: TextLookup) => (LOGO_ART_TEXTS[style] ? t(LOGO_ART_TEXTS[style]) : style);
function separatorName(separator: string, t: TextLookup): string {
  // "powerline" is the older name of the arrow.
  const id = separator === "powerline" ? "powerline_arrow" : separator;
  const known = SEPARATORS.find(([key]) => key === id);
  if (known) return t(`promptZone.${known[1]}`);
  return separator === "" ? t("workbench.metaNoSeparator") : separator;
}

function metaOf(zone: WorkbenchZone, d: WorkingDesign, t: TextLookup): string {
  switch (zone.id) {
    case "background":
      return `${d.bg} · ${d.fg} · ${Math.round(d.opacity * 100)}%`;
    case "font-cursor":
      return `${d.fontFamily} · ${d.fontSize}px · ${CURSOR_LABELS[d.cursorStyle] ? t(CURSOR_LABELS[d.cursorStyle]) : d.cursorStyle}`;
    case "logo":
      return d.showLogo ? logoArtName(d.logoStyle, t) : t("workbench.metaHidden");
    case "sysinfo":
      return t("workbench.metaSysinfo", { count: d.sysinfoModules?.length ?? 0 });
    case "prompt":
      return t("workbench.metaPrompt", {
        count: d.segments.length,
        separator: separatorName(d.separator, t),
      });
  }
}

/** The five step entries of a working design; none without one. Dots as the changed count has them. */
export function workbenchSteps(
  design: WorkingDesign | null | undefined,
  baseline: WorkingDesign | null | undefined,
  t: TextLookup,
  syncZones: Record<string, unknown> | null = null,
): StepEntry[] {
  if (!design) return [];
  return WORKBENCH_ZONES.map((zone) => ({
    id: zone.id,
    label: t(zone.labelKey),
    dirty: zoneCountsAsChanged(zone.compare, syncZones, design, baseline),
    meta: metaOf(zone, design, t),
  }));
}
