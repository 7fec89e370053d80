export { Explorer, SWATCH_FALLBACK, type ExplorerProps, type MyDesignSummary } from "./Explorer";
export { StepBar, type StepBarProps } from "./StepBar";
export { ZonePanel, ZONE_INSPECTORS, ZoneFrameOnly, type ZonePanelProps } from "./ZonePanel";
export type { ZoneInspectorProps } from "./zoneInspectorProps";
export { workbenchSteps, type StepEntry } from "./steps";
export { WORKBENCH_ZONES, baseZone, segmentOf, type WorkbenchZone, type WorkbenchZoneId } from "./zones";
export { ExplorerSlot, StepBarSlot, ZonePanelSlot } from "./slots";
