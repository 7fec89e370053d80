// The workbench's three columns as the shell's slots: each takes the root's state and actions.
import { useMemo } from "react";
import type { CataloguePreset } from "../gallery/types";
import { useLanguage } from "../i18n";
import type { FetchModuleInfo, StarshipModuleInfo } from "../preview";
import { catalogueTerminals } from "../shell/rules";
import type { SlotProps } from "../shell/slotProps";
import { Explorer, type MyDesignSummary } from "./Explorer";
import { StepBar } from "./StepBar";
import { workbenchSteps } from "./steps";
import { ZonePanel } from "./ZonePanel";

const list = <T,>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);

function useSteps({ state }: SlotProps) {
  const { t } = useLanguage();
  return useMemo(
    () => workbenchSteps(state.design, state.baseline, t, state.syncZones),
    [state.design, state.baseline, t, state.syncZones],
  );
}

export function ExplorerSlot({ state, controller }: SlotProps) {
  return (
    <Explorer
      activeDesignId={state.design?.id ?? null}
      activeDesignName={state.design?.name ?? null}
      myDesigns={state.myDesigns as MyDesignSummary[]}
      presets={list<CataloguePreset>(state.catalogue?.presets)}
      istCaptured={state.istCaptured}
      istFileCount={state.istFileCount}
      onOpenDesign={(d) => void controller.loadSavedDesign({ id: d.id, terminal_id: (d.terminal_id as string | null) ?? null })}
      onOpenPreset={(p) => void controller.openPreset(p)}
      onRestoreOriginal={() => controller.openConfirm("restore")}
      onOpenBackups={() => controller.openModal("backup")}
      onOpenSystemHub={() => controller.setSystemHubOpen(true)}
    />
  );
}

export function StepBarSlot(props: SlotProps) {
  const steps = useSteps(props);
  return (
    <StepBar
      steps={steps}
      activeZone={props.state.activeZone}
      onSelectZone={(zone) => props.controller.setActiveZone(zone)}
      onRealTerminal={() => void props.actions.openRealTerminalWithDraft()}
    />
  );
}

export function ZonePanelSlot(props: SlotProps) {
  const { state, controller } = props;
  const steps = useSteps(props);
  if (!state.design) return null;
  const catalogue = state.catalogue ?? {};
  const terminalName =
    catalogueTerminals(state.catalogue).find((x) => x.id === state.terminalId)?.name ?? state.design.terminal ?? state.terminalId;
  return (
    <ZonePanel
      activeZone={state.activeZone}
      steps={steps}
      pendingSetting={state.pendingSetting}
      onSelectZone={(zone) => controller.setActiveZone(zone)}
      design={state.design}
      baseline={state.baseline}
      appliedThisSession={state.appliedThisSession}
      terminalName={terminalName}
      palettePresets={list(catalogue.palette_presets)}
      fastfetchModules={list<FetchModuleInfo>(catalogue.fastfetch_modules)}
      starshipModules={list<StarshipModuleInfo>(catalogue.starship_modules)}
      disks={list(state.identity?.disks)}
      onClose={() => controller.setActiveZone(null)}
      refreshDraft={controller.refreshDraft}
      onError={controller.handleError}
      onToast={(text) => controller.showToast(text)}
      showBackgroundPicture={(dataUrl) => controller.showBackgroundPicture(dataUrl)}
      distroSmallAvailable={state.distroSmallAvailable}
      showLogoImage={controller.showLogoImage}
      clearError={() => controller.closeError()}
    />
  );
}
