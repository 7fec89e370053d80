// The places the screens and dialogs fill. Each gets the root's state, its controller and the
// shared actions; until a screen exists its place holds a plain, empty stand-in.
import type { ComponentType } from "react";
import { Dialogs } from "../dialogs/Dialogs";
import { GalleryScreen } from "../gallery/GalleryScreen";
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

function standIn(name: SlotName): ComponentType<SlotProps> {
  const Empty = () => <div className={`zw-slot zw-slot-${name}`} data-slot={name} />;
  Empty.displayName = name;
  return Empty;
}

export const DEFAULT_SLOTS: ShellSlots = {
  GalleryScreen,
  CanvasHeader: standIn("CanvasHeader"),
  SystemHub: standIn("SystemHub"),
  Explorer: standIn("Explorer"),
  StepBar: standIn("StepBar"),
  BottomBar: standIn("BottomBar"),
  ZonePanel: standIn("ZonePanel"),
  Dialogs,
};
