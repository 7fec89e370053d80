import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { EntryDropContext } from "../dialogs/entryDropGuard";
import { machineValues } from "../design";
import { ErrorToast, Toast } from "../errors";
import { LanguageProvider, useLanguage, type Language } from "../i18n";
import type { FetchModuleInfo, StarshipModuleInfo } from "../preview";
import { WorkbenchController } from "./controller";
import { PreviewStage } from "./deferred";
import { keyAction } from "./keyboard";
import { RecoveryBanner } from "./RecoveryBanner";
import { chosenTerminalName } from "./rules";
import { DEFAULT_SLOTS, type ShellSlots } from "./slots";
import type { SlotProps } from "./slotProps";
import { SyncContext, type SyncContextValue } from "./SyncContext";

export interface WorkbenchRootProps {
  initialLanguage?: Language;
  /** Given by tests; the page makes its own. */
  controller?: WorkbenchController;
  slots?: Partial<ShellSlots>;
}

export function WorkbenchRoot(props: WorkbenchRootProps) {
  const [controller] = useState(() => props.controller ?? new WorkbenchController());
  return (
    <LanguageProvider initialLanguage={props.initialLanguage} onLanguageChanged={controller.languageChanged}>
      <EntryDropContext.Provider value={controller.entryDrop}>
        <Shell controller={controller} slots={{ ...DEFAULT_SLOTS, ...props.slots }} />
      </EntryDropContext.Provider>
    </LanguageProvider>
  );
}

const list = <T,>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);

function screenProps(visible: boolean) {
  return { className: visible ? "screen" : "screen hidden", "aria-hidden": visible ? undefined : true };
}

function Shell({ controller, slots }: { controller: WorkbenchController; slots: ShellSlots }) {
  const { t, language } = useLanguage();
  controller.t = t;
  controller.language = language;
  const state = useSyncExternalStore(controller.store.subscribe, controller.store.get);
  const { design, screen } = state;

  useEffect(() => {
    void controller.startup();
  }, [controller]);

  useEffect(() => controller.scheduleSync(), [controller, screen, state.terminalId, design, state.syncBump]);
  useEffect(() => controller.gatherAllDrift(), [controller, state.confirm, state.applyAll]);
  useEffect(() => controller.fetchIdentity(), [controller, screen]);
  useEffect(() => controller.focusPendingSetting(), [controller, state.pendingSetting, state.activeZone]);
  useEffect(
    () => controller.loadLogoImage(),
    [controller, design?.logoStyle, design?.logoImagePath, design?.logoImageDataUrl],
  );
  useEffect(
    () => controller.loadBackgroundImage(),
    [controller, design?.backgroundImage?.path, design?.backgroundImageDataUrl],
  );
  useEffect(() => controller.loadDistroLogo(), [controller, design === null, design?.logoSmall, design?.logoDistro]);

  useEffect(() => {
    const onFocus = () => controller.bumpSync();
    const onKey = (event: KeyboardEvent) => {
      const action = keyAction(event, controller.state);
      if (!action) return;
      if (action === "palette" || action === "save") event.preventDefault();
      controller.runKeyAction(action);
    };
    window.addEventListener("focus", onFocus);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("keydown", onKey);
    };
  }, [controller]);

  const sync = useMemo<SyncContextValue | null>(
    () =>
      state.syncZones
        ? {
            zones: state.syncZones,
            appliedThisSession: state.appliedThisSession,
            adoptZone: (zone) => void controller.adoptZone(zone),
            acceptedOverwrite: state.acceptedOverwrite,
            acceptOverwrite: controller.acceptOverwrite,
          }
        : null,
    [controller, state.syncZones, state.appliedThisSession, state.acceptedOverwrite],
  );

  const slot: SlotProps = { state, controller, actions: controller.actions };
  const { GalleryScreen, CanvasHeader, SystemHub, Explorer, StepBar, BottomBar, ZonePanel, Dialogs } = slots;
  const catalogue = state.catalogue ?? {};
  const terminalName = chosenTerminalName(state.catalogue, state.terminalId, design?.terminal);

  return (
    <SyncContext.Provider value={sync}>
      <div id="gallery-screen" {...screenProps(screen === "gallery")}>
        <GalleryScreen {...slot} />
      </div>
      <div id="canvas-screen" {...screenProps(screen === "canvas")}>
        <CanvasHeader {...slot} />
        {state.systemHubOpen ? (
          <SystemHub {...slot} />
        ) : design ? (
          <div className="zw-workbench">
            <Explorer {...slot} />
            <div className="zw-workbench-centre">
              <StepBar {...slot} />
              <PreviewStage
                design={design}
                distroLogoText={state.distroLogoText}
                starshipModules={list<StarshipModuleInfo>(catalogue.starship_modules)}
                fastfetchModules={list<FetchModuleInfo>(catalogue.fastfetch_modules)}
                terminalName={terminalName}
                activeZone={state.activeZone}
                inspectorOpen={state.activeZone !== null}
                onSelectZone={(zone) => controller.setActiveZone(zone)}
                machine={machineValues(state.identity, state.sampleData)}
              />
              <BottomBar {...slot} />
            </div>
            <ZonePanel {...slot} />
          </div>
        ) : null}
      </div>
      <Toast message={state.toast} onExpire={(id) => controller.expireToast(id)} />
      <ErrorToast message={state.error} onClose={() => controller.closeError()} />
      <RecoveryBanner
        count={state.interruptedCount}
        hidden={state.modal === "backup"}
        onResolve={() => controller.openModal("backup")}
      />
      <Dialogs {...slot} />
    </SyncContext.Provider>
  );
}
