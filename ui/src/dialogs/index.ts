export { ModalDialog, focusableIn, type ModalDialogProps } from "./ModalDialog";
export { displayTime } from "./dateDisplay";
export { Dialogs } from "./Dialogs";
export * from "./palette";
