export { ModalDialog, focusableIn, type ModalDialogProps } from "./ModalDialog";
export { displayTime } from "./dateDisplay";
export { Dialogs } from "./Dialogs";
export * from "./palette";
export { StatusDialog, type StatusDialogProps } from "./status/StatusDialog";
export { ToolsDialog, type ToolsDialogProps } from "./tools/ToolsDialog";
export { BackupDialog, type BackupDialogProps } from "./backup/BackupDialog";
