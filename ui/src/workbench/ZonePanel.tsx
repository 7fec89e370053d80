// The right column: the overview of the five steps, or the inspector of the active zone.
import type { ComponentType } from "react";
import { zoneChanged } from "../design";
import { useLanguage } from "../i18n";
import { InspectorFrame } from "../inspector/InspectorFrame";
import { ownZoneStatus } from "../inspector/status";
import type { PendingSetting } from "../shell/state";
import { FontCursorZone } from "../zones/font/FontCursorZone";
import { WindowZone } from "../zones/window/WindowZone";
import { LogoZone } from "../zones/logo";
import { PromptZone } from "../zones/prompt/PromptZone";
import { SysinfoZone } from "../zones/sysinfo/SysinfoZone";
import { ChangedDot } from "./StepBar";
import type { StepEntry } from "./steps";
import type { ZoneInspectorProps } from "./zoneInspectorProps";
import { baseZone, segmentOf, type WorkbenchZoneId } from "./zones";
import "./workbench.css";

/** A zone whose own inspector is not there yet: its frame with title and help. */
export function ZoneFrameOnly(props: ZoneInspectorProps) {
  const { t } = useLanguage();
  const zone = baseZone(props.zoneId)!;
  const dirty = zoneChanged(zone.compare, props.design, props.baseline);
  return (
    <InspectorFrame
      zoneId={props.zoneId}
      title={t(`${zone.texts}.title`, undefined, t(zone.labelKey))}
      helpText={t(`${zone.texts}.help`, undefined, "")}
      terminalName={props.terminalName}
      status={ownZoneStatus(dirty, props.appliedThisSession)}
      canReset={false}
      onReset={() => {}}
      onClose={props.onClose}
      forceAdvancedOpen={props.forceAdvancedOpen}
    />
  );
}

/** The inspector drawn for each zone; a zone's own component replaces its entry. */
export const ZONE_INSPECTORS: Record<WorkbenchZoneId, ComponentType<ZoneInspectorProps>> = {
  background: WindowZone,
  "font-cursor": FontCursorZone,
  logo: LogoZone,
  sysinfo: SysinfoZone,
  prompt: PromptZone,
};

export interface ZonePanelProps extends Omit<ZoneInspectorProps, "zoneId" | "segmentId" | "forceAdvancedOpen"> {
  activeZone: string | null;
  steps: readonly StepEntry[];
  pendingSetting: PendingSetting | null;
  onSelectZone: (zone: string) => void;
  inspectors?: Partial<Record<WorkbenchZoneId, ComponentType<ZoneInspectorProps>>>;
}

export function ZonePanel(props: ZonePanelProps) {
  const { t } = useLanguage();
  const { activeZone, steps, pendingSetting, onSelectZone, inspectors, ...shared } = props;
  const zone = baseZone(activeZone);
  const wide = zone?.id === "sysinfo";
  if (!zone) {
    return (
      <aside className="zw-zone-panel zw-wb-overview" data-testid="zone-panel">
        <h2>{t("workbench.overviewTitle")}</h2>
        <p className="zw-overview-hint">{t("workbench.overviewHint")}</p>
        {steps.map((step, i) => (
          <button key={step.id} type="button" className="zw-overview-card" data-step={step.id} onClick={() => onSelectZone(step.id)}>
            <span className="zw-step-number">{i + 1}</span> <span className="zw-step-label">{step.label}</span>
            {step.dirty && <ChangedDot />}
            <span className="zw-overview-meta">{step.meta}</span>
          </button>
        ))}
      </aside>
    );
  }
  const pending = pendingSetting ? baseZone(pendingSetting.zoneId) : null;
  const Inspector = inspectors?.[zone.id] ?? ZONE_INSPECTORS[zone.id];
  return (
    <aside className={wide ? "zw-zone-panel wide" : "zw-zone-panel"} data-testid="zone-panel" data-zone-panel={zone.id}>
      <Inspector
        {...shared}
        zoneId={zone.id}
        segmentId={zone.id === "prompt" ? segmentOf(activeZone) : null}
        forceAdvancedOpen={pending?.id === zone.id && pendingSetting!.advanced}
      />
    </aside>
  );
}
