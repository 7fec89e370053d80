export { ModalDialog, type ModalDialogProps } from "./ModalDialog";
export { StatusDialog, type StatusDialogProps } from "./status/StatusDialog";
export { ToolsDialog, type ToolsDialogProps } from "./tools/ToolsDialog";
