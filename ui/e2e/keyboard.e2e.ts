// The page by keyboard alone in the real window: a preset of the gallery's grid is reached with
// Tab, chosen with the arrows and opened with Enter; on the canvas the focus never lands on
// something the user cannot see.
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession } from "./harness";
import { page } from "./page";

describe("the page by keyboard", () => {
  const home = new TempHome();
  let session: Session;
  const p = page(() => session);
  const press = (...keys: string[]) => session.driver.actions().sendKeys(...keys).perform();
  /** What has the focus: its preset id or test id, its label, and the size it is drawn at. */
  const focused = () =>
    p.script<{ preset: string | null; label: string; width: number; height: number; zone: string | null }>(
      `const el = document.activeElement;
       const r = el.getBoundingClientRect();
       return { preset: el.dataset.presetId ?? null, zone: el.dataset.zone ?? null,
                label: el.getAttribute("aria-label") ?? el.textContent.trim(), width: r.width, height: r.height };`,
    );

  beforeAll(async () => {
    session = await Session.start("keyboard", home);
    await p.started();
    await session.driver.manage().window().setRect({ width: 1280, height: 800 });
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("opens a grid preset with Tab, the arrows and Enter", async () => {
    await p.waitFor("#gallery-grid [data-preset-id]");
    let tabs = 0;
    while ((await focused()).preset === null || (await p.script<boolean>("return !document.activeElement.closest('#gallery-grid')"))) {
      await press(Key.TAB);
      expect(++tabs, "Tab never reached the grid").toBeLessThan(80);
    }
    // The grid is one tab stop: the hero's card.
    expect((await focused()).preset).toBe("nordic-ember");
    await press(Key.ARROW_RIGHT, Key.ARROW_RIGHT);
    expect(await focused()).toMatchObject({ preset: "gruv-amber", label: "Gruv Amber" });
    expect(await p.script<string>("return document.querySelector('[data-testid=gallery-hero]').dataset.presetId")).toBe("gruv-amber");
    await session.screenshot("grid-card-focused");
    await press(Key.ENTER);
    await p.waitFor("#canvas-screen:not(.hidden) #terminal-canvas");
    await session.driver.wait(
      () => p.script<boolean>("return document.querySelector('#canvas-screen .title-design')?.textContent === 'Gruv Amber'"),
      20_000,
      "the canvas did not show Gruv Amber",
    );
  });

  it("on the canvas shows the window zone's button once it has the focus", async () => {
    await p.script("document.querySelector('#canvas-screen .zw-stepbar [role=tab]').focus()");
    let tabs = 0;
    while ((await focused()).zone !== "background") {
      await press(Key.TAB);
      expect(++tabs, "Tab never reached the window zone's button").toBeLessThan(40);
    }
    const button = await focused();
    expect(button.label).toBe("Fenster");
    expect(button.width).toBeGreaterThan(30);
    expect(button.height).toBeGreaterThan(14);
    await session.screenshot("window-button-focused");
    await press(Key.ENTER);
    await p.waitFor('#canvas-screen .zw-inspector[data-zone-id="background"]');
  });
});
