// Everything the page draws beyond the gallery: the canvas screen, the system hub and the dialogs.
// Loaded as a script of its own (see deferred.tsx), so the start parses and runs only what the
// gallery needs.
export { BottomBar } from "../bottombar/BottomBar";
export { Dialogs } from "../dialogs/Dialogs";
export { CanvasHeader } from "../header/CanvasHeader";
export { SystemHub } from "../hub/SystemHub";
export { PreviewStage } from "../preview/PreviewStage";
export { ExplorerSlot, StepBarSlot, ZonePanelSlot } from "../workbench/slots";
