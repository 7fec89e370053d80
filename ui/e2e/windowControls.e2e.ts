// The page's own window controls and language toggle in the real window under a real window
// manager (openbox on the test display): the window has no title bar of its own, so these
// buttons are the only way to maximise, restore and close it.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, isRunning, program, waitFor } from "./harness";
import { page } from "./page";

const LANGUAGE_KEY = "zarnwick.language";

function windowManagerRunning(): boolean {
  try {
    return execFileSync("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { encoding: "utf8" }).includes("window id");
  } catch {
    return false;
  }
}

/** The size of the program's visible top-level window as the X server has it. */
function windowSize(pid: number): [number, number] {
  const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" })
    .trim()
    .split(/\s+/);
  const sizes = ids.map((id) => {
    const shell = execFileSync("xdotool", ["getwindowgeometry", "--shell", id], { encoding: "utf8" });
    const value = (name: string) => Number(new RegExp(`^${name}=(\\d+)$`, "m").exec(shell)?.[1] ?? 0);
    return [value("WIDTH"), value("HEIGHT")] as [number, number];
  });
  return sizes.sort((a, b) => b[0] * b[1] - a[0] * a[1])[0];
}

function screenSize(): [number, number] {
  const text = execFileSync("xdotool", ["getdisplaygeometry"], { encoding: "utf8" }).trim();
  const [w, h] = text.split(/\s+/).map(Number);
  return [w, h];
}

describe("window controls and language toggle under a window manager", () => {
  const home = new TempHome();
  const statusFile = join(home.root, "exit-status");
  // Started by the driver in the program's place, it records the program's exit status.
  const wrapper = join(home.root, "zarnwick-and-status");
  let openbox: ChildProcess | undefined;
  let session: Session | undefined;
  const p = page(() => session!);
  const inCanvas = (testId: string) => `#canvas-screen [data-testid=${testId}]`;
  const attribute = (css: string, name: string) => p.find(css).then((el) => el.getAttribute(name));

  beforeAll(async () => {
    writeFileSync(wrapper, `#!/bin/sh\n"${program()}" "$@"\necho $? > "${statusFile}"\n`, { mode: 0o755 });
    openbox = spawn("openbox", [], { env: { ...process.env, HOME: home.home }, stdio: "ignore" });
    if (!(await waitFor(windowManagerRunning, 15_000))) throw new Error("openbox did not take over the display");
    session = await Session.start("window-controls", home, ["--automation"], wrapper);
    await p.started();
    // A saved design, listed once the page starts again, opened from its gallery card: the
    // canvas and its header show, and the template menu lists it under "Meine Vorlagen".
    const saved = await session.value<{ id: string }>("v2_save_my_design", {
      name: "Nacht",
      bgHex: "#101418",
      fgHex: "#e6e6e6",
      fontFamily: "DejaVu Sans Mono",
      fontSize: 12,
      cursorStyle: "block",
      segments: ["dir"],
    });
    await p.reload();
    await p.openSavedDesign(saved.id);
    await p.waitFor("#canvas-screen.screen:not(.hidden) .zw-canvas-header");
  });

  afterAll(async () => {
    const nothingLeft = session ? await session.stop() : true;
    openbox?.kill();
    home.remove();
    expect(nothingLeft).toBe(true);
  });

  const labelBecomes = (wanted: string) =>
    session!.driver.wait(async () => (await attribute(inCanvas("window-maximize"), "aria-label")) === wanted, 20_000, `label ${wanted}`);
  const sizeBecomes = (wanted: [number, number]) =>
    waitFor(() => {
      const [w, h] = windowSize(session!.pid);
      return w === wanted[0] && h === wanted[1];
    }, 20_000);

  /** Opens the template menu for a picture and closes it with Escape, which gives the focus back. */
  async function templateMenuPicture(label: string): Promise<void> {
    await p.click("#btn-quick-presets");
    await p.waitFor("#quick-presets-menu");
    expect(await p.script("return document.activeElement?.getAttribute('role')")).toBe("menuitem");
    await session!.screenshot(label);
    await p.escape();
    await p.waitGone("#quick-presets-menu");
    expect(await p.script("return document.activeElement?.id")).toBe("btn-quick-presets");
  }

  it("opens maximised, and restore and maximise change the window's size and the button's label", async () => {
    const full = screenSize();
    expect(await sizeBecomes(full)).toBe(true);
    await labelBecomes("Fenster wiederherstellen");
    expect(await attribute(inCanvas("window-maximize"), "title")).toBe("Wiederherstellen");

    await p.click(inCanvas("window-maximize"));
    expect(await sizeBecomes([1280, 800])).toBe(true);
    await labelBecomes("Fenster maximieren");
    expect(await attribute(inCanvas("window-maximize"), "title")).toBe("Maximieren");
    await session!.screenshot("restored");

    await p.click(inCanvas("window-maximize"));
    expect(await sizeBecomes(full)).toBe(true);
    await labelBecomes("Fenster wiederherstellen");
    expect(windowSize(session!.pid)).toEqual(full);
    await templateMenuPicture("templates-de");
  });

  it("switches the language, stores it and relabels the controls", async () => {
    const toggle = inCanvas("language-toggle");
    expect([await p.find(toggle).then((el) => el.getText()), await attribute(toggle, "aria-label")]).toEqual([
      "DE",
      "Sprache auf EN umstellen",
    ]);
    await p.click(toggle);
    await p.waitText(toggle, (t) => t === "EN");
    expect(await p.script(`return [document.documentElement.lang, localStorage.getItem(arguments[0])]`, LANGUAGE_KEY)).toEqual([
      "en",
      "en",
    ]);
    await labelBecomes("Restore window");
    expect(await attribute(inCanvas("window-close"), "aria-label")).toBe("Close window");
    await session!.screenshot("english");
    await templateMenuPicture("templates-en");
  });

  it("closes the window and so ends the program with status 0", async () => {
    const pid = session!.pid;
    // The driver may not answer a click whose window goes away; the click itself is enough.
    await p.find(inCanvas("window-close")).then((el) => el.click()).catch(() => {});
    expect(await waitFor(() => !isRunning(pid), 20_000)).toBe(true);
    expect(await waitFor(() => existsSync(statusFile), 5_000)).toBe(true);
    expect(readFileSync(statusFile, "utf8").trim()).toBe("0");
    expect(await session!.stop()).toBe(true);
    session = undefined;
  });

  it("starts again in the language chosen before", async () => {
    session = await Session.start("window-controls-again", home);
    await p.started();
    expect(
      await p.script(
        `return [document.documentElement.lang, localStorage.getItem(arguments[0]),
                 document.querySelector(arguments[1]).textContent]`,
        LANGUAGE_KEY,
        inCanvas("language-toggle"),
      ),
    ).toEqual(["en", "en", "EN"]);
    const ended = await session.quit();
    const nothingLeft = await session.stop();
    session = undefined;
    expect([ended, nothingLeft]).toEqual([true, true]);
  });
});
