// Loads the script with the parts the gallery does not draw at start, once, and tells those
// waiting for it when it is there. Apart from the deferred parts themselves, so the controller
// can ask for the script without reaching the parts' props.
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
