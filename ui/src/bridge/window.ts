import { invoke } from "./ipc";

// The program's own window services. Every call is wrapped so that a missing service (the page
// opened outside the program) or a failing call is silently ignored.

export const DRAG_REGION_ATTRIBUTE = "data-zw-drag-region";

async function windowCall(operation: string): Promise<unknown> {
  try {
    return await invoke(`plugin:window|${operation}`, {});
  } catch {
    return undefined;
  }
}

export const AppWindow = {
  minimize: () => windowCall("minimize").then(() => undefined),
  toggleMaximize: () => windowCall("toggle_maximize").then(() => undefined),
  close: () => windowCall("close").then(() => undefined),
  isMaximized: async () => (await windowCall("is_maximized")) === true,
  /** Calls back after each resize of the window; returns the function that ends the subscription. */
  onResized(callback: () => void): () => void {
    const listener = () => callback();
    window.addEventListener("resize", listener);
    return () => window.removeEventListener("resize", listener);
  },
};

function dragRegionOf(target: EventTarget | null): boolean {
  // Only a press on the marked element itself (or on plain content inside it) moves the window;
  // buttons, inputs and links inside a header keep their own behaviour.
  let node = target instanceof Element ? target : null;
  while (node) {
    if (node.matches("button, a, input, select, textarea, [role=button], [role=menuitem], [role=menu]")) {
      return false;
    }
    if (node.hasAttribute(DRAG_REGION_ATTRIBUTE)) {
      return true;
    }
    node = node.parentElement;
  }
  return false;
}

/** Marked header areas move the window when pressed and toggle maximisation on a double click. */
export function installDragRegions(doc: Document = document): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || event.detail > 1 || !dragRegionOf(event.target)) {
      return;
    }
    event.preventDefault();
    void windowCall("start_dragging");
  };
  const onDoubleClick = (event: MouseEvent) => {
    if (event.button !== 0 || !dragRegionOf(event.target)) {
      return;
    }
    void windowCall("internal_toggle_maximize");
  };
  doc.addEventListener("mousedown", onMouseDown);
  doc.addEventListener("dblclick", onDoubleClick);
  return () => {
    doc.removeEventListener("mousedown", onMouseDown);
    doc.removeEventListener("dblclick", onDoubleClick);
  };
}
