import type { WorkingDesign } from "../design";
import { zoneCountsAsChanged } from "../history/draftHistory";
import type { TextLookup } from "../i18n";
import { WORKBENCH_ZONES, type WorkbenchZone, type WorkbenchZoneId } from "./zones";

export interface StepEntry {
  id: WorkbenchZoneId;
  label: string;
  dirty: boolean;
  meta: string;
}

function metaOf(zone: WorkbenchZone, d: WorkingDesign, t: TextLookup): string {
  switch (zone.id) {
    case "background":
      return `${d.bg} · ${d.fg} · ${Math.round(d.opacity * 100)}%`;
    case "font-cursor":
      return `${d.fontFamily} · ${d.fontSize}px · ${d.cursorStyle}`;
    case "logo":
      return d.showLogo ? d.logoStyle : t("workbench.metaHidden");
    case "sysinfo":
      return t("workbench.metaSysinfo", { count: d.sysinfoModules?.length ?? 0 });
    case "prompt":
      return t("workbench.metaPrompt", {
        count: d.segments.length,
        separator: d.separator === "" ? t("workbench.metaNoSeparator") : d.separator,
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
