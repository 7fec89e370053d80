// Loads the script with the parts the gallery does not draw at start, once, and tells those
// waiting for it when it is there. Apart from the deferred parts themselves, so the controller
// can ask for the script without reaching the parts' props.
import { afterNextPaint } from "./paint";

export type Rest = typeof import("./rest");

let rest: Rest | null = null;
let pending: Promise<Rest> | null = null;
const listeners = new Set<() => void>();

/** Loads the rest of the page once; a failed load is tried again at the next ask. */
export function loadRest(): Promise<Rest> {
  pending ??= import("./rest").then(
    (module) => {
      rest = module;
      for (const listener of listeners) listener();
      // Every part waiting for the script draws it in the next frame; the page's real-window
      // tests read this mark before they reach for the header, the bottom bar or a dialog.
      afterNextPaint(() => {
        document.documentElement.dataset.zwRest = "drawn";
      });
      return module;
    },
    (error: unknown) => {
      pending = null;
      throw error;
    },
  );
  return pending;
}

export const subscribeToRest = (listener: () => void) => {
  listeners.add(listener);
  return () => void listeners.delete(listener);
};
export const loadedRest = () => rest;
