import type { RootState } from "./state";

export type KeyAction = "palette" | "save" | "undo" | "redo";

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  target: EventTarget | null;
}

function editable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target.closest("[contenteditable]:not([contenteditable='false'])")) return true;
  return ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

/** What a key press does on the page level, if anything; the palette and save keys take over the default. */
export function keyAction(
  press: KeyPress,
  state: Pick<RootState, "screen" | "modal" | "confirm" | "systemHubOpen">,
): KeyAction | null {
  if (!press.ctrlKey && !press.metaKey) return null;
  const key = press.key.toLowerCase();
  if (state.confirm && (key === "k" || key === "s")) return null;
  if (key === "k") return "palette";
  const canvas = state.screen === "canvas";
  if (key === "s") return canvas ? "save" : null;
  if (!canvas || state.modal || state.confirm || state.systemHubOpen || editable(press.target)) return null;
  if (key === "z") return press.shiftKey ? "redo" : "undo";
  if (key === "y") return "redo";
  return null;
}
