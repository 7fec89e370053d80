// The command palette in the real window: Ctrl+K on the gallery opens it over a darker backdrop
// with the focus in its field, it answers in both languages, and Escape closes it again.
import { By, Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, pixel } from "./harness";
import { page } from "./page";

describe("command palette", () => {
  const home = new TempHome();
  let session: Session;
  const p = page(() => session);

  beforeAll(async () => {
    session = await Session.start("palette", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  const ctrlK = () => session.driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  const focused = () => session.driver.executeScript<string | null>("return document.activeElement?.dataset.testid ?? null");
  const dialogs = () => session.driver.findElements(By.css("[role=dialog]"));
  const brightness = (p: number[]) => p[0] + p[1] + p[2];

  it.each([
    ["de", "Aktionen & Zeitstrahl", "Keine passenden Befehle.", "System-Status öffnen"],
    ["en", "Actions & Timeline", "No matching commands.", "Open system status"],
  ])("opens with the focus in its field and closes on Escape (%s)", async (language, title, empty, status) => {
    await session.driver.executeScript("localStorage.setItem('zarnwick.language', arguments[0])", language);
    // Ctrl+K reaches the page only once its start has set up the keys.
    await p.reload();
    const page = await session.screenshot(`${language}.page`);

    await ctrlK();
    await session.driver.wait(async () => (await dialogs()).length === 1, 5_000);
    const dialog = (await dialogs())[0];
    expect(await dialog.getAttribute("aria-modal")).toBe("true");
    expect(await dialog.findElement(By.css("h2")).getText()).toBe(title);
    expect(await focused()).toBe("palette-query");
    expect(await session.driver.findElement(By.css('[data-testid="palette-action-status"]')).getText()).toContain(status);
    const open = await session.screenshot(`${language}.open`);
    // The backdrop dims the page at a corner the card does not reach.
    expect(brightness(pixel(open, 4, open.height - 4))).toBeLessThan(brightness(pixel(page, 4, page.height - 4)));

    await session.driver.actions().sendKeys("qqqq").perform();
    await session.driver.wait(async () => (await session.driver.findElements(By.css(".zw-palette-empty"))).length === 1, 5_000);
    expect(await session.driver.findElement(By.css(".zw-palette-empty")).getText()).toBe(empty);
    await session.screenshot(`${language}.empty`);

    await session.driver.actions().sendKeys(Key.ESCAPE).perform();
    await session.driver.wait(async () => (await dialogs()).length === 0, 5_000);
    expect(await focused()).toBeNull();
  });
});
