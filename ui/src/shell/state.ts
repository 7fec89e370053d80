import type { WorkingDesign } from "../design";
import type { ToastMessage } from "../errors";
import { DEFAULT_TERMINAL, type SyncZones } from "./rules";

export type Screen = "gallery" | "canvas";
export type Modal = "palette" | "save" | "status" | "tools" | "backup" | "disable" | "presets" | "foreign";
export type Confirm = "apply" | "restore";

/** A settings-index row chosen in the palette, until its control has the focus. */
export interface PendingSetting {
  settingId: string;
  zoneId: string;
  advanced: boolean;
}

export interface SavedDesign {
  id: string;
  name: string;
  terminal_id?: string | null;
  [key: string]: unknown;
}

export interface RootState {
  screen: Screen;
  catalogue: Record<string, unknown> | null;
  myDesigns: SavedDesign[];
  themePair: Record<string, unknown> | null;
  terminalId: string;
  design: WorkingDesign | null;
  baseline: WorkingDesign | null;
  draftDirty: boolean;
  saving: boolean;
  appliedThisSession: boolean;
  activeZone: string | null;
  systemHubOpen: boolean;
  modal: Modal | null;
  confirm: Confirm | null;
  applyAll: boolean;
  allDriftedFiles: string[] | null;
  syncZones: SyncZones | null;
  acceptedOverwrite: string[];
  identity: Record<string, unknown> | null;
  sampleData: boolean;
  appVersion: string | null;
  istCaptured: boolean;
  istFileCount: number;
  distroLogoText: string | null;
  distroSmallAvailable: boolean;
  /** The backend's monospace font list, asked once at start-up; null until it answered. */
  installedFonts: string[] | null;
  availableUpdate: string | null;
  statusCheckOnOpen: boolean;
  pendingSetting: PendingSetting | null;
  toast: ToastMessage | null;
  error: ToastMessage | null;
  interruptedCount: number;
  /** Rises on focus and after changes of the user's files; the sync state is read again. */
  syncBump: number;
  /** Rises with every change of the undo history, so screens redraw its buttons. */
  historyVersion: number;
}

export function initialState(sampleData: boolean): RootState {
  return {
    screen: "gallery",
    catalogue: null,
    myDesigns: [],
    themePair: null,
    terminalId: DEFAULT_TERMINAL,
    design: null,
    baseline: null,
    draftDirty: false,
    saving: false,
    appliedThisSession: false,
    activeZone: null,
    systemHubOpen: false,
    modal: null,
    confirm: null,
    applyAll: false,
    allDriftedFiles: null,
    syncZones: null,
    acceptedOverwrite: [],
    identity: null,
    sampleData,
    appVersion: null,
    istCaptured: false,
    istFileCount: 0,
    distroLogoText: null,
    distroSmallAvailable: true,
    installedFonts: null,
    availableUpdate: null,
    statusCheckOnOpen: false,
    pendingSetting: null,
    toast: null,
    error: null,
    interruptedCount: 0,
    syncBump: 0,
    historyVersion: 0,
  };
}

/** The root's state with change notification, read by the screens through one hook. */
export class ShellStore {
  private current: RootState;
  private readonly listeners = new Set<() => void>();

  constructor(initial: RootState) {
    this.current = initial;
  }

  get = (): RootState => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(patch: Partial<RootState> | ((s: RootState) => Partial<RootState>)): void {
    const change = typeof patch === "function" ? patch(this.current) : patch;
    this.current = { ...this.current, ...change };
    for (const l of this.listeners) l();
  }
}
