// The page's parts that the gallery does not draw at start come in one script of their own: it
// is asked for once the start has been drawn, or at once when a part has something to show
// earlier. One script for all of them keeps the palette and the zones whose controls it hands
// focus to arriving together.
import { useEffect, useSyncExternalStore, type ComponentType } from "react";
import { loadRest, loadedRest, subscribeToRest, type Rest } from "./restLoader";
import type { SlotProps } from "./slotProps";

type PropsOf<K extends keyof Rest> = Rest[K] extends ComponentType<infer P extends object> ? P : never;

/** A part that draws nothing until the rest of the page is there, then draws `name` from it. */
function deferred<K extends keyof Rest>(
  name: K,
  needed: (props: PropsOf<K>) => boolean,
): ComponentType<PropsOf<K>> {
  function Part(props: PropsOf<K>) {
    const module = useSyncExternalStore(subscribeToRest, loadedRest, loadedRest);
    const wanted = !module && needed(props);
    useEffect(() => {
      if (wanted) loadRest().catch(() => undefined);
    }, [wanted]);
    if (!module) return null;
    const Loaded = module[name] as ComponentType<object>;
    return <Loaded {...(props as object)} />;
  }
  Part.displayName = `Deferred(${String(name)})`;
  return Part;
}

const always = () => true;

export const BottomBar = deferred("BottomBar", always);
export const Dialogs = deferred(
  "Dialogs",
  ({ state }: SlotProps) => state.modal !== null || state.confirm !== null || state.applyAll,
);
export const CanvasHeader = deferred("CanvasHeader", ({ state }: SlotProps) => state.screen === "canvas");
export const SystemHub = deferred("SystemHub", always);
export const PreviewStage = deferred("PreviewStage", always);
export const ExplorerSlot = deferred("ExplorerSlot", always);
export const StepBarSlot = deferred("StepBarSlot", always);
export const ZonePanelSlot = deferred("ZonePanelSlot", always);
