// The places the screens and dialogs fill. Each gets the root's state, its controller and the
// shared actions; tests hand in their own for the places they do not look at.
import type { ComponentType } from "react";
import { GalleryScreen } from "../gallery/GalleryScreen";
import { BottomBar, CanvasHeader, Dialogs, ExplorerSlot, StepBarSlot, SystemHub, ZonePanelSlot } from "./deferred";
import type { SlotProps } from "./slotProps";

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
