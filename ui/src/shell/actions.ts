// The actions the header, hub, bottom bar, palette and gallery share. They need only a small
// host (the root's state, a toast, the failure handler, two reloads), so they run without any
// screen.
import { WorkbenchApi, type DesignPayload } from "../bridge";
import { isObject, str } from "../design/values";
import { shownDesignName } from "../design/displayNames";
import type { WorkingDesign } from "../design";
import { changedZoneCount } from "../history";
import type { TextLookup } from "../i18n";
import { timeLabel } from "./rules";
import type { RootState } from "./state";

export interface ActionHost {
  state(): Pick<RootState, "design" | "baseline" | "myDesigns" | "terminalId" | "syncZones" | "catalogue">;
  update(patch: Partial<RootState>): void;
  toast(text: string): void;
  fail(error: unknown): void;
  t: TextLookup;
  refreshDraft(): Promise<void>;
  reloadMyDesigns(): Promise<void>;
  now?: () => Date;
}

function payloadOf(design: WorkingDesign, name: string): DesignPayload {
  return {
    name,
    bgHex: design.bg,
    fgHex: design.fg,
    fontFamily: design.fontFamily,
    fontSize: design.fontSize,
    cursorStyle: design.cursorStyle,
    segments: design.segments,
  };
}

/** The changed zones the bottom bar, the hub and the test terminal's note count. */
export function changedZoneCountOf(state: Pick<RootState, "design" | "baseline" | "syncZones">): number {
  return changedZoneCount(state.syncZones, state.design, state.baseline);
}

export function createSharedActions(host: ActionHost) {
  const t = (key: string, values?: Record<string, unknown>) => host.t(key, values);
  // Runs one action; a failure goes to the failure handler and the caller learns false.
  const guarded = async (work: () => Promise<void>): Promise<boolean> => {
    try {
      await work();
      return true;
    } catch (error) {
      host.fail(error);
      return false;
    }
  };

  return {
    saveThemePair: (lightDesignId: string | null, darkDesignId: string | null, followSystem: boolean) =>
      guarded(async () => {
        const pair = await WorkbenchApi.saveThemePair(lightDesignId, darkDesignId, followSystem);
        host.update({ themePair: isObject(pair) ? pair : null });
        host.toast(t("themePair.saved"));
      }),

    deleteMyDesign: (id: string, name: string) =>
      guarded(async () => {
        await WorkbenchApi.deleteMyDesign(id);
        await host.reloadMyDesigns();
        host.toast(t("toasts.designDeleted", { name }));
      }),

    /** True once renamed: the gallery then closes its rename field. */
    renameMyDesign: (id: string, newName: string) =>
      guarded(async () => {
        await WorkbenchApi.renameMyDesign(id, newName);
        await host.reloadMyDesigns();
        host.toast(`In „${newName}“ umbenannt`);
      }),

    markTimelineState: () =>
      guarded(async () => {
        const design = host.state().design;
        if (!design) return;
        const time = timeLabel(host.now?.());
        await WorkbenchApi.saveTimelineSnapshot({ ...payloadOf(design, design.name), timeLabel: time });
        host.toast(t("toasts.timelineMarked", { time }));
      }),

    importDesignFileText: (content: string) =>
      guarded(async () => {
        const reply = await WorkbenchApi.importMirv(content);
        await host.reloadMyDesigns();
        host.toast(`„${isObject(reply) ? String(reply.name ?? "") : ""}“ importiert`);
      }),

    /** Failures are the save dialog's to show: this one rejects. */
    async saveAsNewDesign(name: string): Promise<void> {
      const design = host.state().design;
      if (!design) throw new Error(t("toasts.noDraft"));
      const reply = await WorkbenchApi.saveMyDesign(payloadOf(design, name));
      const saved = isObject(reply) ? reply : {};
      const finalName = str(saved.name) ?? name;
      const current = host.state().design ?? design;
      host.update({ design: { ...current, name: finalName, id: str(saved.id) ?? current.id } });
      await host.reloadMyDesigns();
      host.toast(`Entwurf „${finalName}“ gespeichert`);
    },

    /** Like saving as new, its failures are the save dialog's to show. */
    async saveIntoLoadedDesign(): Promise<void> {
      const { design, myDesigns } = host.state();
      if (!design || !myDesigns.some((d) => d.id === design.id)) throw new Error(t("toasts.noOwnDesign"));
      await WorkbenchApi.updateMyDesign({ ...payloadOf(design, design.name), id: design.id });
      await host.reloadMyDesigns();
      host.toast(t("toasts.designUpdated", { name: design.name }));
    },

    exportDesignFile: () =>
      guarded(async () => {
        // Named as the page shows the design, in the page's language.
        const { design, catalogue } = host.state();
        const path = await WorkbenchApi.exportCurrentDraftMirv(design ? shownDesignName(t, design.name, catalogue) : null);
        host.toast(t("toasts.mirvSaved", { path }));
      }),

    loadTimelineState: (snapshotId: string) =>
      guarded(async () => {
        await WorkbenchApi.loadTimelineSnapshot(snapshotId);
        await host.refreshDraft();
        host.toast(t("toasts.timelineLoaded"));
      }),

    openHandbook: (anchor?: string | null) =>
      guarded(async () => {
        await WorkbenchApi.openManual("de", anchor ?? null);
      }),

    openTestTerminal: () =>
      guarded(async () => {
        const state = host.state();
        const terminal = String(await WorkbenchApi.launchTestTerminal(state.terminalId));
        const count = changedZoneCountOf(state);
        host.toast(count > 0 ? t("testTerminal.openedDirty", { terminal, count }) : t("testTerminal.opened", { terminal }));
      }),

    openRealTerminalWithDraft: () =>
      guarded(async () => {
        const info = String(await WorkbenchApi.launchDraftPreviewTerminal(host.state().terminalId));
        host.toast(t(info.includes(" ") ? "toasts.openedNothingApplied" : "toasts.openedWithDraft", { info }));
      }),
  };
}

export type SharedActions = ReturnType<typeof createSharedActions>;
