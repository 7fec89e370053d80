export { invoke, insideDesktopProgram, HANDLER_NAME, BRIDGE_OBJECT, type CommandArgs, type JsonValue } from "./ipc";
export {
  BackendCommandError,
  callCommand,
  toCommandFailure,
  explainedErrorKey,
  isRecoveryError,
  EXPLAINED_ERROR_KINDS,
  RECOVERY_ERROR_KINDS,
} from "./callCommand";
export { WorkbenchApi } from "./workbenchApi";
export type { AnimationChange, BackgroundImageChange, DesignPayload, PromptDetails } from "./workbenchApi";
export { SystemApi, DEFAULT_GLYPH_CODEPOINTS } from "./systemApi";
export { AppWindow, installDragRegions, DRAG_REGION_ATTRIBUTE } from "./window";
