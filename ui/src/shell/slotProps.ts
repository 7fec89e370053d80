// What every place the shell fills is handed: the root's state, its controller and the shared
// actions. Kept apart from the slot table so the screens it mounts can take it without a loop.
import type { SharedActions } from "./actions";
import type { WorkbenchController } from "./controller";
import type { RootState } from "./state";

export interface SlotProps {
  state: RootState;
  controller: WorkbenchController;
  actions: SharedActions;
}
