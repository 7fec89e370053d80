import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { AppWindow, DRAG_REGION_ATTRIBUTE, installDragRegions } from "./window";

let postMessage: Mock<(message: unknown) => Promise<unknown>>;
const sentCommands = () => postMessage.mock.calls.map((c) => (c[0] as { cmd: string }).cmd);

beforeEach(() => {
  postMessage = vi.fn(async () => ({ ok: true, value: true }));
  window.webkit = { messageHandlers: { zarnwick: { postMessage } } };
});

afterEach(() => {
  delete window.webkit;
  document.body.innerHTML = "";
});

describe("window services", () => {
  it("name the built-in window calls", async () => {
    await AppWindow.minimize();
    await AppWindow.toggleMaximize();
    await AppWindow.close();
    expect(await AppWindow.isMaximized()).toBe(true);
    expect(sentCommands()).toEqual([
      "plugin:window|minimize",
      "plugin:window|toggle_maximize",
      "plugin:window|close",
      "plugin:window|is_maximized",
    ]);
  });

  it("are silently ignored outside the program or on failure", async () => {
    delete window.webkit;
    await expect(AppWindow.minimize()).resolves.toBeUndefined();
    expect(await AppWindow.isMaximized()).toBe(false);
    window.webkit = { messageHandlers: { zarnwick: { postMessage: async () => ({ ok: false, error: "no" }) } } };
    await expect(AppWindow.close()).resolves.toBeUndefined();
  });

  it("report resizes until unsubscribed", () => {
    const seen = vi.fn();
    const stop = AppWindow.onResized(seen);
    window.dispatchEvent(new Event("resize"));
    stop();
    window.dispatchEvent(new Event("resize"));
    expect(seen).toHaveBeenCalledTimes(1);
  });
});

describe("drag regions", () => {
  it("start a move on the marked area but not on its buttons or open menus, and toggle on double click", () => {
    document.body.innerHTML = `<header ${DRAG_REGION_ATTRIBUTE}><span id="t">Zarnwick</span><button id="b">x</button><div role="menu"><div id="l">Gruppe</div></div></header><main id="m"></main>`;
    const stop = installDragRegions();
    const press = (id: string, detail = 1) =>
      document.getElementById(id)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail }));
    press("t");
    press("b");
    press("l");
    press("m");
    document.getElementById("t")!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, button: 0 }));
    stop();
    press("t");
    expect(sentCommands()).toEqual(["plugin:window|start_dragging", "plugin:window|internal_toggle_maximize"]);
  });
});
