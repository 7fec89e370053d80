// The places the screens and dialogs fill. Each gets the root's state, its controller and the
// shared actions; tests hand in their own for the places they do not look at.
import type { ComponentType } from "react";
import { BottomBar } from "../bottombar/BottomBar";
import { Dialogs } from "../dialogs/Dialogs";
import { GalleryScreen } from "../gallery/GalleryScreen";
import { CanvasHeader } from "../header/CanvasHeader";
import { SystemHub } from "../hub/SystemHub";
import { ExplorerSlot, StepBarSlot, ZonePanelSlot } from "../workbench/slots";
import type { SharedActions } from "./actions";
import type { WorkbenchController } from "./controller";
import type { RootState } from "./state";

export interface SlotProps {
  state: RootState;
  controller: WorkbenchController;
  actions: SharedActions;
}

export type SlotName =
  | "GalleryScreen"
  | "CanvasHeader"
  | "SystemHub"
  | "Explorer"
  | "StepBar"
  | "BottomBar"
  | "ZonePanel"
  | "Dialogs";

export type ShellSlots = Record<SlotName, ComponentType<SlotProps>>;

export const DEFAULT_SLOTS: ShellSlots = {
  GalleryScreen,
  CanvasHeader,
  SystemHub,
  Explorer: ExplorerSlot,
  StepBar: StepBarSlot,
  BottomBar,
  ZonePanel: ZonePanelSlot,
  Dialogs,
};
