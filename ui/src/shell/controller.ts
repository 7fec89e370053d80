// The root's work: start-up, loads, the draft refresh, terminal switch, reloads, sync state,
// recovery scan, dialogs and failures. The state lives in one store the root hands to the
// screens; every overlapping call is guarded by a generation counter or a cancellation flag.
import { PresetLoadFailure, runPresetLoad } from "../gallery/presetLoad";
import type { CataloguePreset } from "../gallery/types";
import { SystemApi, WorkbenchApi, callCommand, isRecoveryError } from "../bridge";
import { buildWorkingDesign, machineValues, type WorkingDesign } from "../design";
import { isObject, str } from "../design/values";
import { errorText } from "../errors";
import { EntryDropGuard } from "../dialogs/entryDropGuard";
import { DraftHistoryController, buildReplayCalls, runReplayCalls, sameDraft } from "../history";
import type { FetchModuleInfo } from "../preview";
import { ScreenshotUnavailableError, saveScreenshot } from "../screenshot";
import { CATALOGUE, announceBackendLanguage, translate, type Language, type TextLookup } from "../i18n";
import { createSharedActions, type SharedActions } from "./actions";
import { afterNextPaint } from "./paint";
import { loadRest } from "./restLoader";
import type { KeyAction } from "./keyboard";
import {
  applySymbolFont,
  catalogueTerminals,
  chooseTerminal,
  driftedUnion,
  interruptedCount,
  keyedZones,
  readSampleData,
  writeSampleData,
  type SyncZones,
} from "./rules";
import {
  ShellStore,
  initialState,
  type Confirm,
  type Modal,
  type PendingSetting,
  type RootState,
  type SavedDesign,
} from "./state";

export const SYNC_DELAY_MS = 500;
/** How long after choosing a setting its control gets the focus; the zone's inspector is drawn by then. */
export const SETTING_FOCUS_DELAY_MS = 40;
/** How long a chosen setting's control is still awaited when its zone part is drawn late. */
export const SETTING_LATE_FOCUS_MS = 2000;

type Cancel = () => void;

/** Focuses the first control inside the element that carries the setting id; false when there is none. */
function focusSettingControl(settingId: string): boolean {
  const holder = Array.from(document.querySelectorAll<HTMLElement>("[data-setting-id]")).find(
    (el) => el.getAttribute("data-setting-id") === settingId,
  );
  const control = holder?.querySelector<HTMLElement>("input:not([type='hidden']), select, textarea, button");
  if (!control) return false;
  control.focus();
  return true;
}

/**
 * Focuses the setting's control as soon as it is drawn (an advanced part opens a render after its
 * zone), unless the user has moved the focus meanwhile or `limit` ms have passed.
 */
function focusWhenDrawn(settingId: string, limit: number): Cancel {
  if (typeof MutationObserver !== "function") return () => {};
  const start = document.activeElement;
  const observer = new MutationObserver(() => {
    const moved = document.activeElement !== start && document.activeElement !== document.body;
    if (moved || focusSettingControl(settingId)) stop();
  });
  const timer = setTimeout(() => stop(), limit);
  const stop = () => {
    observer.disconnect();
    clearTimeout(timer);
  };
  observer.observe(document.body, { childList: true, subtree: true });
  return stop;
}

/** Keeps the image data the page already read when the new record points at the same files. */
export function keepImageData(previous: WorkingDesign | null, next: WorkingDesign): WorkingDesign {
  if (!previous) return next;
  const out = { ...next };
  if (next.logoStyle === "image" && next.logoImagePath === previous.logoImagePath) {
    out.logoImageDataUrl = previous.logoImageDataUrl;
  }
  if ((next.backgroundImage?.path ?? null) === (previous.backgroundImage?.path ?? null)) {
    out.backgroundImageDataUrl = previous.backgroundImageDataUrl;
  }
  return out;
}

const linesText = (reply: unknown): string | null => {
  if (!isObject(reply) || !Array.isArray(reply.lines) || reply.lines.length === 0) return null;
  return reply.lines.map(String).join("\n");
};

export class WorkbenchController {
  readonly store: ShellStore;
  readonly history = new DraftHistoryController();
  /** The page's question before a fastfetch save drops entries of the user's file. */
  readonly entryDrop = new EntryDropGuard();
  readonly actions: SharedActions;
  t: TextLookup = (key, values, fallback) => translate(CATALOGUE, "de", key, values, fallback);
  language: Language = "de";

  private started = false;
  private generation = 0;
  private capabilityCache: { terminalId: string; capabilities: unknown } | null = null;
  private messageId = 0;
  private scanSeq = 0;
  private lastLogoImagePath: string | null = null;
  private lastDistroPair = JSON.stringify([false, null]);
  private readonly storage: Pick<Storage, "getItem" | "setItem"> | null | undefined;
  private stopLateFocus: Cancel = () => {};

  constructor(storage?: Pick<Storage, "getItem" | "setItem"> | null) {
    this.store = new ShellStore(initialState(readSampleData(storage)));
    this.storage = storage;
    this.history.subscribe(() => this.set((s) => ({ historyVersion: s.historyVersion + 1 })));
    this.actions = createSharedActions({
      state: () => this.state,
      update: (patch) => this.set(patch),
      toast: (text) => this.showToast(text),
      fail: (error) => this.handleError(error),
      t: (key, values, fallback) => this.t(key, values, fallback),
      refreshDraft: () => this.refreshDraft(),
      reloadMyDesigns: () => this.reloadMyDesigns(),
    });
  }

  get state(): RootState {
    return this.store.get();
  }

  private set(patch: Partial<RootState> | ((s: RootState) => Partial<RootState>)): void {
    this.store.set(patch);
  }

  // ---- messages and failures ----

  showToast(text: string): void {
    this.set({ toast: { id: ++this.messageId, text } });
  }

  /** A toast's time ran out; a newer text keeps its own time. */
  expireToast(id: number): void {
    if (this.state.toast?.id === id) this.set({ toast: null });
  }

  closeError(): void {
    this.set({ error: null });
  }

  handleError = (error: unknown): void => {
    if (isRecoveryError(error)) {
      void this.scanInterrupted();
      // Opened first: opening a dialog clears the error, and this one must stay visible.
      this.openModal("backup");
    }
    this.set({ error: { id: ++this.messageId, text: errorText(error, this.t) } });
  };

  // ---- start-up ----

  /** Sends the start-up calls in the page's language before the first screen is drawn. */
  startEarly(language: Language): void {
    this.language = language;
    this.t = (key, values, fallback) => translate(CATALOGUE, language, key, values, fallback);
    void this.startup();
  }

  async startup(): Promise<void> {
    if (this.started) return;
    this.started = true;
    // The font lookup runs the system's font listing, which can be slow on a cold cache: it is
    // asked first but holds up none of the data calls.
    const symbolFont = WorkbenchApi.symbolFont().then(applySymbolFont, () => {
      // Symbols then use the page's own fallback fonts.
    });
    try {
      await this.runStartup();
    } finally {
      await symbolFont;
      // The start-up benchmark's measuring point: the start-up calls are answered (or failed)
      // and the gallery they fill has been drawn.
      afterNextPaint(() => {
        document.documentElement.dataset.zwStartup = "done";
        // The canvas, hub and dialogs come once the gallery is up, before anyone reaches for them.
        loadRest().catch(() => undefined);
      });
    }
  }

  private async runStartup(): Promise<void> {
    void this.scanInterrupted();
    void this.startupUpdateCheck();
    // Not awaited: the backend handles the language inline, before the calls sent after it, and
    // a round trip here would wait behind the first screen's drawing.
    void announceBackendLanguage(this.language);

    // The side replies are handled as they arrive once the gallery has its catalogue and status;
    // the saved designs are the slowest and must not hold up the presets.
    let ready = false;
    let failed = false;
    const held: Partial<RootState>[] = [];
    const side = (call: Promise<unknown>, patchOf: (value: unknown) => Partial<RootState>): Promise<void> =>
      call.then(patchOf, () => patchOf(undefined)).then((patch) => {
        if (failed) return;
        if (ready) this.set(patch);
        else held.push(patch);
      });
    const sides = [
      side(WorkbenchApi.listMyDesigns(), (v) => ({ myDesigns: Array.isArray(v) ? (v as SavedDesign[]) : [] })),
      side(WorkbenchApi.previewDistroLogo(false), (v) => {
        const patch: Partial<RootState> = {};
        const text = linesText(v);
        if (text !== null) patch.distroLogoText = text;
        if (isObject(v) && typeof v.small_available === "boolean") patch.distroSmallAvailable = v.small_available;
        return patch;
      }),
      side(WorkbenchApi.getThemePair(), (v) => ({ themePair: isObject(v) ? v : null })),
      // The cards name only installed families; a failed list leaves them on the bundled face.
      side(WorkbenchApi.listMonospaceFonts(), (v) => ({
        installedFonts: Array.isArray(v) ? v.filter((f): f is string => typeof f === "string") : [],
      })),
    ];
    const [catalogue, status] = await Promise.allSettled([WorkbenchApi.getCatalog(), WorkbenchApi.getSystemStatus()]);
    if (catalogue.status === "rejected" || status.status === "rejected") {
      failed = true;
      this.handleError(catalogue.status === "rejected" ? catalogue.reason : (status as PromiseRejectedResult).reason);
      await Promise.all(sides);
      return;
    }
    const s = isObject(status.value) ? status.value : {};
    ready = true;
    this.set(
      Object.assign(
        {
          catalogue: isObject(catalogue.value) ? catalogue.value : null,
          appVersion: str(s.app_version),
          istCaptured: s.ist_captured === true,
          istFileCount: typeof s.ist_file_count === "number" ? s.ist_file_count : 0,
          terminalId: chooseTerminal(s, catalogue.value),
        },
        ...held,
      ),
    );
    await Promise.all(sides);
  }

  private async startupUpdateCheck(): Promise<void> {
    try {
      const settings = await SystemApi.getUpdateSettings();
      if (!isObject(settings) || settings.auto_check_enabled !== true) return;
      const check = await SystemApi.checkForUpdates();
      if (!isObject(check) || check.is_offline === true) return;
      this.set({ availableUpdate: check.update_available === true ? str(check.latest_version) : null });
    } catch {
      // The status dialog can still check by hand.
    }
  }

  // ---- entering a design ----

  private setTerminal(terminalId: string): void {
    if (terminalId !== this.state.terminalId) this.set({ terminalId, acceptedOverwrite: [] });
  }

  /** Common end of every load: the record becomes design and baseline, the history starts over. */
  enterDesign(record: WorkingDesign, view: unknown, options: { showCanvas?: boolean } = {}): void {
    // A refresh still running belongs to the design before.
    ++this.generation;
    this.history.reset();
    this.entryDrop.forget();
    const patch: Partial<RootState> = {
      design: record,
      baseline: record,
      appliedThisSession: false,
      draftDirty: isObject(view) && view.draft_dirty === true,
      saving: false,
    };
    if (options.showCanvas !== false) Object.assign(patch, { activeZone: null, systemHubOpen: false, screen: "canvas" });
    this.set(patch);
  }

  /**
   * A load that names the terminal first: when it fails the terminal goes back to the one
   * before, so the shown record and the terminal every draft command goes to stay one pair.
   */
  private async loadForTerminal(terminalId: string, load: () => Promise<void>): Promise<boolean> {
    const before = { terminalId: this.state.terminalId, acceptedOverwrite: this.state.acceptedOverwrite };
    this.setTerminal(terminalId);
    try {
      await load();
      return true;
    } catch (error) {
      if (this.state.terminalId === terminalId) this.set(before);
      this.handleError(error);
      return false;
    }
  }

  private recordFromLoad(reply: unknown): { record: WorkingDesign; view: unknown } {
    const r = isObject(reply) ? reply : {};
    const record = buildWorkingDesign(r.colors, r.capabilities, {
      id: String(r.id ?? "draft"),
      name: String(r.name ?? this.t("saveDialog.defaultName")),
      demoCmd: this.state.design?.demoCmd,
    });
    return { record, view: r.colors };
  }

  loadSavedDesign(saved: Pick<SavedDesign, "id" | "terminal_id">): Promise<boolean> {
    const terminalId = (saved.terminal_id || this.state.terminalId).toLowerCase();
    return this.loadForTerminal(terminalId, async () => {
      const { record, view } = this.recordFromLoad(await WorkbenchApi.loadMyDesign(saved.id, terminalId));
      this.enterDesign(record, view);
    });
  }

  loadPairSide(mode: "light" | "dark"): Promise<boolean> {
    const terminalId = this.state.terminalId.toLowerCase();
    return this.loadForTerminal(terminalId, async () => {
      const { record, view } = this.recordFromLoad(await WorkbenchApi.switchThemePair(mode, terminalId));
      this.enterDesign(record, view);
      this.showToast(this.t("themePair.loaded", { name: record.name }));
    });
  }

  // ---- draft refresh, terminal switch, reloads ----

  private capabilitiesFor(terminalId: string): Promise<unknown> {
    const cached = this.capabilityCache;
    if (cached && cached.terminalId === terminalId) return Promise.resolve(cached.capabilities);
    return WorkbenchApi.getTerminalCapabilities(terminalId);
  }

  private rebuilt(view: unknown, capabilities: unknown): WorkingDesign {
    const previous = this.state.design;
    const record = buildWorkingDesign(view, capabilities, {
      id: previous?.id ?? "draft",
      name: previous?.name ?? this.t("saveDialog.defaultName"),
      demoCmd: previous?.demoCmd ?? "fastfetch",
    });
    return keepImageData(previous, record);
  }

  /** Reads the draft again and records the replaced record; rejects on failure. */
  refresh = (): Promise<void> => this.reread(true);

  /** Reads the draft again; `record` makes the replaced record an undo step. */
  private async reread(record: boolean): Promise<void> {
    const generation = ++this.generation;
    const terminalId = this.state.terminalId;
    this.set({ saving: true });
    try {
      const [capabilities, view] = await Promise.all([
        this.capabilitiesFor(terminalId),
        WorkbenchApi.readTerminalColors(terminalId),
      ]);
      if (generation !== this.generation) return;
      this.capabilityCache = { terminalId, capabilities };
      const previous = this.state.design;
      const next = this.rebuilt(view, capabilities);
      this.set({ design: next, draftDirty: isObject(view) && view.draft_dirty === true });
      // A save that left the draft as it was is no step of the user's: an undo of it would change nothing.
      if (record && !sameDraft(previous, next)) this.history.record(previous);
    } finally {
      if (generation === this.generation) this.set({ saving: false });
    }
  }

  /** The refresh every save of an inspector ends with; its failure is shown. */
  refreshDraft = async (): Promise<void> => {
    try {
      await this.refresh();
    } catch (error) {
      this.handleError(error);
    }
  };

  async switchTerminal(terminalId: string): Promise<boolean> {
    this.set({ error: null });
    const before = { terminalId: this.state.terminalId, acceptedOverwrite: this.state.acceptedOverwrite };
    this.setTerminal(terminalId);
    const generation = ++this.generation;
    try {
      const [view, capabilities] = await Promise.all([
        WorkbenchApi.switchTerminalDraft(terminalId),
        WorkbenchApi.getTerminalCapabilities(terminalId),
      ]);
      if (generation !== this.generation) return false;
      this.capabilityCache = { terminalId, capabilities };
      this.set({ draftDirty: isObject(view) && view.draft_dirty === true });
      const current = this.state.design;
      if (current) {
        const record = buildWorkingDesign(view, capabilities, { id: current.id, name: current.name, demoCmd: current.demoCmd });
        if (record.logoStyle === "image") record.logoImageDataUrl = current.logoImageDataUrl;
        this.enterDesign(record, view, { showCanvas: false });
      }
      return true;
    } catch (error) {
      // A newer switch or load has taken over; its outcome counts, not this one's.
      if (generation !== this.generation) return false;
      if (this.state.terminalId === terminalId) this.set(before);
      this.handleError(error);
      return false;
    }
  }

  /**
   * After apply, restore, a backup action or disabling an area: the files changed, so the
   * record becomes the new baseline (the history stays).
   */
  async reloadAfterFileChange(cause: "apply" | "other", message?: string | null): Promise<void> {
    const terminalId = this.state.terminalId;
    try {
      const [view, capabilities, status] = await Promise.all([
        WorkbenchApi.readTerminalColors(terminalId),
        WorkbenchApi.getTerminalCapabilities(terminalId),
        WorkbenchApi.getSystemStatus().catch(() => null),
      ]);
      this.capabilityCache = { terminalId, capabilities };
      const record = this.rebuilt(view, capabilities);
      const patch: Partial<RootState> = {
        design: record,
        baseline: record,
        draftDirty: isObject(view) && view.draft_dirty === true,
        appliedThisSession: cause === "apply",
        // The zones' sync state is of the files before; the next read tells the new one.
        syncZones: null,
        syncBump: this.state.syncBump + 1,
      };
      if (isObject(status)) {
        patch.istCaptured = status.ist_captured === true;
        patch.istFileCount = typeof status.ist_file_count === "number" ? status.ist_file_count : 0;
      }
      if (cause === "apply") patch.acceptedOverwrite = [];
      this.set(patch);
      if (message) this.showToast(message);
    } catch (error) {
      this.handleError(error);
    }
  }

  /** The language provider has told the backend; reload what carries its texts. */
  languageChanged = async (language: Language): Promise<void> => {
    this.language = language;
    this.capabilityCache = null;
    await this.reloadCatalogue();
    // Only the texts changed: the design is the same, so this is no undo step.
    if (this.state.design) {
      try {
        await this.reread(false);
      } catch (error) {
        this.handleError(error);
      }
    }
  };

  async reloadMyDesigns(): Promise<void> {
    const list = await WorkbenchApi.listMyDesigns();
    this.set({ myDesigns: Array.isArray(list) ? (list as SavedDesign[]) : [] });
  }

  // ---- sync state ----

  bumpSync(): void {
    this.set((s) => ({ syncBump: s.syncBump + 1 }));
  }

  /** One delayed read of the sync state; the returned function cancels it (or drops its reply). */
  scheduleSync(): Cancel {
    if (this.state.screen !== "canvas") return () => {};
    const terminalId = this.state.terminalId;
    let cancelled = false;
    const timer = setTimeout(async () => {
      let zones: SyncZones | null = null;
      try {
        zones = keyedZones(await WorkbenchApi.getSyncState(terminalId));
      } catch {
        zones = null;
      }
      if (!cancelled) this.set({ syncZones: zones });
    }, SYNC_DELAY_MS);
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }

  /** While the apply confirmation is open for all terminals: every installed one's drifted files. */
  gatherAllDrift(): Cancel {
    const s = this.state;
    if (s.confirm !== "apply" || !s.applyAll) return () => {};
    let cancelled = false;
    const installed = catalogueTerminals(s.catalogue).filter((t) => t.installed);
    void Promise.all(
      installed.map((t) => WorkbenchApi.getSyncState(t.id).then(keyedZones, () => null)),
    ).then((sets) => {
      if (!cancelled) this.set({ allDriftedFiles: driftedUnion(sets) });
    });
    return () => {
      cancelled = true;
      this.set({ allDriftedFiles: null });
    };
  }

  /** The drifted files the apply dialog lists. */
  driftedFilesForApply(): string[] {
    const s = this.state;
    if (s.applyAll && s.allDriftedFiles) return s.allDriftedFiles;
    if (s.syncZones) return driftedUnion([s.syncZones]);
    return [];
  }

  adoptZone = async (zone: string): Promise<void> => {
    try {
      await WorkbenchApi.adoptSystemZone(this.state.terminalId, zone);
      this.set((s) => ({ acceptedOverwrite: s.acceptedOverwrite.filter((z) => z !== zone) }));
      await this.refresh();
      this.bumpSync();
    } catch (error) {
      this.handleError(error);
    }
  };

  acceptOverwrite = (zone: string): void => {
    this.set((s) => (s.acceptedOverwrite.includes(zone) ? {} : { acceptedOverwrite: [...s.acceptedOverwrite, zone] }));
  };

  // ---- recovery ----

  async scanInterrupted(): Promise<void> {
    const seq = ++this.scanSeq;
    try {
      const count = interruptedCount(await SystemApi.scanInterruptedTransactions());
      if (count !== null && seq === this.scanSeq) this.set({ interruptedCount: count });
    } catch {
      // The count stays as it was.
    }
  }

  /** The backup dialog finished one of its actions. */
  backupActionDone(): void {
    void this.scanInterrupted();
  }

  // ---- screens and dialogs ----

  showGallery(): void {
    this.set({ activeZone: null, systemHubOpen: false, screen: "gallery" });
  }

  /** The gallery's way back; only once a design exists. */
  returnToCanvas(): void {
    if (this.state.design) this.set({ screen: "canvas" });
  }

  setActiveZone(zone: string | null): void {
    if (zone !== this.state.activeZone) this.set({ activeZone: zone, error: null });
  }

  setSystemHubOpen(open: boolean): void {
    this.set({ systemHubOpen: open });
  }

  openModal(modal: Modal): void {
    this.set((s) => ({ modal, confirm: null, ...(s.modal !== modal ? { error: null } : {}) }));
  }

  closeModal(): void {
    const closing = this.state.modal;
    if (closing === null) return;
    this.set({ modal: null, error: null, ...(closing === "status" ? { statusCheckOnOpen: false } : {}) });
    if (closing === "backup") void this.scanInterrupted();
  }

  togglePalette(): void {
    if (this.state.modal === "palette") this.closeModal();
    else this.openModal("palette");
  }

  openConfirm(confirm: Confirm): void {
    this.set((s) => ({ confirm, modal: null, ...(s.modal !== null ? { error: null } : {}) }));
  }

  closeConfirm(): void {
    this.set({ confirm: null });
  }

  setApplyAll(applyAll: boolean): void {
    this.set({ applyAll });
  }

  /** "Check for updates" from the header, hub or bottom bar. */
  checkForUpdates(): void {
    this.set({ statusCheckOnOpen: true });
    this.openModal("status");
  }

  /** The status dialog's update check: the version the update pill offers, or none. */
  updateChecked = (version: string | null): void => {
    this.set({ availableUpdate: version });
  };

  /** After a language change or an installation: the catalogue's texts and terminals. */
  reloadCatalogue = async (): Promise<void> => {
    try {
      const catalogue = await WorkbenchApi.getCatalog();
      if (isObject(catalogue)) this.set({ catalogue });
    } catch {
      // The previous catalogue stays.
    }
  };

  setPendingSetting(pendingSetting: PendingSetting | null): void {
    this.set({ pendingSetting });
  }

  /** A setting chosen in the palette: its zone opens on the canvas and its control gets the focus. */
  selectSetting(row: PendingSetting): void {
    this.stopLateFocus();
    this.returnToCanvas();
    this.setSystemHubOpen(false);
    this.setActiveZone(row.zoneId);
    this.setPendingSetting(row);
  }

  /**
   * Shortly after a setting was chosen (and again when the open zone changes meanwhile) its
   * control gets the focus and the row is forgotten; a control not drawn yet gets it when it is.
   * Without its element nothing moves.
   */
  focusPendingSetting(): Cancel {
    const row = this.state.pendingSetting;
    if (!row) return () => {};
    const timer = setTimeout(() => {
      this.stopLateFocus();
      if (!focusSettingControl(row.settingId)) this.stopLateFocus = focusWhenDrawn(row.settingId, SETTING_LATE_FOCUS_MS);
      if (this.state.pendingSetting === row) this.setPendingSetting(null);
    }, SETTING_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }

  toggleSampleData(): void {
    const sampleData = !this.state.sampleData;
    writeSampleData(sampleData, this.storage);
    this.set({ sampleData });
  }

  // ---- gallery and bottom-bar entry points ----

  /**
   * Loads a catalogue preset into the chosen terminal's draft and shows the canvas. A step that
   * fails leaves the draft as it was before the load: what the steps before it wrote is replayed
   * back; where that cannot be done and a design is open, the draft is read again, so the canvas
   * never shows what the draft no longer holds.
   */
  openPreset = async (preset: CataloguePreset): Promise<boolean> => {
    this.set({ error: null });
    const terminalId = (this.state.terminalId || preset.terminal).toLowerCase();
    this.setTerminal(terminalId);
    this.setActiveZone(null);
    const before = this.state.design ?? (await this.draftRecordOrNull(terminalId));
    try {
      const loaded = await runPresetLoad(preset, terminalId);
      this.capabilityCache = { terminalId, capabilities: loaded.capabilities };
      const record = buildWorkingDesign(loaded.view, loaded.capabilities, {
        id: loaded.id,
        name: loaded.name,
        demoCmd: preset.demo_cmd,
      });
      this.enterDesign(record, loaded.view);
      return true;
    } catch (failure) {
      const error = failure instanceof PresetLoadFailure ? failure.cause : failure;
      this.handleError(error);
      if (failure instanceof PresetLoadFailure && failure.draftChanged) {
        const restored = before !== null && (await this.replayDraftTo(terminalId, before));
        if (!restored && this.state.design) {
          // The refresh shows its own failure; the first one stays the one the user reads otherwise.
          try {
            await this.refresh();
          } catch (refreshError) {
            this.handleError(refreshError);
          }
        }
      }
      return false;
    }
  };

  /** The terminal's draft as a record, or null when it cannot be read. */
  private async draftRecordOrNull(terminalId: string): Promise<WorkingDesign | null> {
    try {
      const [view, capabilities] = await Promise.all([
        WorkbenchApi.readTerminalColors(terminalId),
        WorkbenchApi.getTerminalCapabilities(terminalId),
      ]);
      return this.rebuilt(view, capabilities);
    } catch {
      return null;
    }
  }

  /** Turns the draft back into `target` with the undo's replay; false when that failed. */
  private async replayDraftTo(terminalId: string, target: WorkingDesign): Promise<boolean> {
    const now = await this.draftRecordOrNull(terminalId);
    if (!now) return false;
    try {
      await runReplayCalls(buildReplayCalls(target, now), callCommand);
      return true;
    } catch {
      return false;
    }
  }

  /** Takes the chosen terminal's current look over as a saved design and enters it. */
  takeOverCurrentLook = async (): Promise<boolean> => {
    const terminalId = this.state.terminalId.toLowerCase();
    try {
      const reply = await SystemApi.importSystemConfig(terminalId);
      await this.reloadMyDesigns();
      let entered: { record: WorkingDesign; view: unknown };
      if (isObject(reply) && reply.id !== undefined && reply.id !== null) {
        entered = this.recordFromLoad(await WorkbenchApi.loadMyDesign(String(reply.id), terminalId));
      } else {
        const [view, capabilities] = await Promise.all([
          WorkbenchApi.readTerminalColors(terminalId),
          WorkbenchApi.getTerminalCapabilities(terminalId),
        ]);
        entered = { record: this.rebuilt(view, capabilities), view };
      }
      const { record, view } = entered;
      this.enterDesign(record, view);
      this.showToast(this.t("toasts.systemLookTaken"));
      return true;
    } catch (error) {
      this.handleError(error);
      return false;
    }
  };

  /** Saves the working design as a PNG picture and tells the user where it went. */
  saveScreenshot = async (): Promise<void> => {
    const s = this.state;
    if (!s.design) return;
    const modules = s.catalogue?.fastfetch_modules;
    try {
      const { path } = await saveScreenshot({
        design: s.design,
        distroLogoText: s.distroLogoText,
        fastfetchModules: Array.isArray(modules) ? (modules as FetchModuleInfo[]) : [],
        values: machineValues(s.identity, s.sampleData),
        identity: s.identity,
      });
      this.showToast(path ? this.t("screenshot.savedAt", { path }) : this.t("screenshot.saved"));
    } catch (error) {
      this.showToast(this.t(error instanceof ScreenshotUnavailableError ? "screenshot.unavailable" : "screenshot.failed"));
    }
  };

  // ---- keyboard ----

  runKeyAction(action: KeyAction): void {
    const step = {
      current: this.state.design,
      refresh: this.refresh,
      onError: this.handleError,
      confirmFetchSave: this.entryDrop.confirm,
    };
    // The question before a save is open: an undo now would take the same answer.
    if ((action === "undo" || action === "redo") && this.entryDrop.asking !== null) return;
    if (action === "palette") this.togglePalette();
    else if (action === "save") this.openModal("save");
    else if (action === "undo") void this.history.undo(step);
    else void this.history.redo(step);
  }

  // ---- data that follows the working design ----

  /** The first canvas visit without an identity asks for it; a failure asks again next time. */
  fetchIdentity(): Cancel {
    if (this.state.screen !== "canvas" || this.state.identity) return () => {};
    let cancelled = false;
    WorkbenchApi.getPreviewIdentity().then(
      (identity) => {
        if (!cancelled && isObject(identity)) this.set({ identity });
      },
      () => {},
    );
    return () => {
      cancelled = true;
    };
  }

  private storeInDesign(change: (d: WorkingDesign) => Partial<WorkingDesign> | null): void {
    const design = this.state.design;
    if (!design) return;
    const patch = change(design);
    if (patch) this.set({ design: { ...design, ...patch } });
  }

  loadLogoImage(): Cancel {
    const d = this.state.design;
    const path = d?.logoImagePath ?? null;
    if (!d || d.logoStyle !== "image" || !path) return () => {};
    if (d.logoImageDataUrl && this.lastLogoImagePath === path) return () => {};
    let cancelled = false;
    WorkbenchApi.readLogoImageDataUrl(path).then(
      (data) => {
        if (cancelled || typeof data !== "string") return;
        this.lastLogoImagePath = path;
        this.storeInDesign((now) => (now.logoImagePath === path ? { logoImageDataUrl: data } : null));
      },
      () => {},
    );
    return () => {
      cancelled = true;
    };
  }

  /** The logo picture the preview shows, handed over once the draft holds it. */
  showLogoImage = (dataUrl: string | null): void => {
    this.storeInDesign(() => ({ logoImageDataUrl: dataUrl }));
  };

  loadBackgroundImage(): Cancel {
    const d = this.state.design;
    const path = d?.backgroundImage?.path ?? null;
    if (!d || !path || d.backgroundImageDataUrl) return () => {};
    let cancelled = false;
    WorkbenchApi.readBackgroundImageDataUrl(path).then(
      (data) => {
        if (cancelled || typeof data !== "string") return;
        this.storeInDesign((now) => (now.backgroundImage?.path === path ? { backgroundImageDataUrl: data } : null));
      },
      () => {},
    );
    return () => {
      cancelled = true;
    };
  }

  /** The picture of a background image the zone just set or removed, for the preview. */
  showBackgroundPicture(dataUrl: string | null): void {
    this.storeInDesign(() => ({ backgroundImageDataUrl: dataUrl }));
  }

  loadDistroLogo(): Cancel {
    const d = this.state.design;
    if (!d) return () => {};
    const pair = JSON.stringify([d.logoSmall, d.logoDistro]);
    if (pair === this.lastDistroPair) return () => {};
    const before = this.lastDistroPair;
    this.lastDistroPair = pair;
    let cancelled = false;
    let answered = false;
    WorkbenchApi.previewDistroLogo(d.logoSmall, d.logoDistro).then(
      (reply) => {
        answered = true;
        if (cancelled) return;
        const patch: Partial<RootState> = {};
        const text = linesText(reply);
        if (text !== null) patch.distroLogoText = text;
        if (isObject(reply) && typeof reply.small_available === "boolean") {
          patch.distroSmallAvailable = reply.small_available;
        }
        this.set(patch);
      },
      () => {
        answered = true;
      },
    );
    return () => {
      cancelled = true;
      // Dropped before its reply: the same pair asks again next time.
      if (!answered && this.lastDistroPair === pair) this.lastDistroPair = before;
    };
  }
}
