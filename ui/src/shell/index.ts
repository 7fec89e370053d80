export { WorkbenchRoot, type WorkbenchRootProps } from "./WorkbenchRoot";
export { WorkbenchController, keepImageData, SETTING_FOCUS_DELAY_MS, SYNC_DELAY_MS } from "./controller";
export { changedZoneCountOf, createSharedActions, type ActionHost, type SharedActions } from "./actions";
export { SyncContext, useSync, type SyncContextValue } from "./SyncContext";
export { RecoveryBanner } from "./RecoveryBanner";
export { DEFAULT_SLOTS, type ShellSlots, type SlotName, type SlotProps } from "./slots";
export { keyAction, type KeyAction } from "./keyboard";
export * from "./rules";
export * from "./state";
