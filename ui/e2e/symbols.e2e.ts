// The symbol browser in the real window: its table arrives when it opens, the query stays for
// the next opening, and "Kopieren" puts the glyph on the X clipboard.
import { spawnSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { By } from "selenium-webdriver";
import { Session, TempHome, endSession } from "./harness";
import { page } from "./page";

const DIALOG = "[data-testid=symbol-picker]";

/** What the X clipboard holds, as another program reads it. */
function xClipboard(): string {
  const read = spawnSync("xclip", ["-o", "-selection", "clipboard"], { encoding: "utf8", timeout: 5_000 });
  return read.status === 0 ? read.stdout : `(xclip: ${read.stderr.trim() || read.status})`;
}

describe("symbol browser", () => {
  const home = new TempHome();
  let session: Session;
  const p = page(() => session);

  const PICKER_BUTTON = "[data-setting-id='fontCursor.symbolBrowse'] button";

  // The font zone's advanced part carries the browser: reached from a preset's canvas through the
  // palette's row of that setting.
  const openBrowser = async (query = "Nerd-Font-Symbole durchsuchen") => {
    if (!(await p.present(PICKER_BUTTON))) {
      if (!(await p.present("#canvas-screen:not(.hidden)"))) await p.openPresetCard("nordic-ember");
      await p.ctrlK();
      await (await p.waitFor("[data-testid=palette-query]")).sendKeys(query);
      await p.click("[data-testid='palette-setting-fontCursor.symbolBrowse']");
      await p.waitGone("[data-testid=command-palette]");
      // The palette hands the focus to the setting's control, as a user then presses it.
      await session.driver.wait(
        () => p.script<boolean>(`return document.activeElement === document.querySelector(arguments[0]);`, PICKER_BUTTON),
        10_000,
      );
    }
    await p.click(PICKER_BUTTON);
    await p.waitFor(DIALOG);
  };

  const status = () => p.find(`${DIALOG} .zw-sympick-status`).getText();

  beforeAll(async () => {
    spawnSync("xclip", ["-selection", "clipboard"], { input: "before", timeout: 5_000 });
    session = await Session.start("symbols", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("loads the table when opened and keeps the query for the next opening", async () => {
    await openBrowser();
    await p.waitText(`${DIALOG} .zw-sympick-status`, (t) => t.startsWith("Beliebte Symbole."));
    expect(await p.activeTestId()).toBeNull();
    expect(await p.script<string>("return document.activeElement.className")).toBe("zw-sympick-search");

    await (await p.find(`${DIALOG} .zw-sympick-search`)).sendKeys("ordner");
    await p.waitText(`${DIALOG} .zw-sympick-status`, (t) => t === "120 von 131 Treffern. Gib ein genaueres Wort ein.");
    expect(await session.driver.findElements(By.css(`${DIALOG} .zw-sympick-cell`))).toHaveLength(120);

    await p.escape();
    await p.waitGone(DIALOG);
    await openBrowser();
    expect(await status()).toBe("120 von 131 Treffern. Gib ein genaueres Wort ein.");
    expect(await p.find(`${DIALOG} .zw-sympick-search`).getAttribute("value")).toBe("ordner");
  });

  it("puts the chosen glyph on the X clipboard with \"Kopieren\"", async () => {
    expect(xClipboard()).toBe("before");
    const first = await p.find(`${DIALOG} .zw-sympick-cell`);
    expect(await first.getAttribute("aria-label")).toBe("folder (U+F07B)");
    await first.click();
    await p.clickButton(DIALOG, "Kopieren");
    await p.waitText(`${DIALOG} .zw-sympick-copied`, (t) => t === "Kopiert. Mit Strg+V einfügen.");
    expect(xClipboard()).toBe("\uf07b");
    expect(await p.present(`${DIALOG} .zw-sympick-nofont`)).toBe(true);
    await session.screenshot("browser.de");
  });

  it("shows its texts in English", async () => {
    await p.script(`localStorage.setItem("zarnwick.language", "en"); delete document.documentElement.dataset.zwStartup;`);
    await session.driver.navigate().refresh();
    await session.pageLoaded();
    await p.started();
    // Debian's FontAwesome draws the fa glyphs at the code points the Nerd Fonts give them; with a
    // symbol font set the browser warns no more.
    await p.script(`document.documentElement.style.setProperty("--zw-symbol-font", "FontAwesome");`);
    await openBrowser("Browse Nerd Font symbols");
    await p.waitText(`${DIALOG} .zw-sympick-status`, (t) => t === "Popular symbols. Type a word to search all of them.");
    expect(await p.present(`${DIALOG} .zw-sympick-nofont`)).toBe(false);
    await (await p.find(`${DIALOG} .zw-sympick-search`)).sendKeys("folder");
    await p.waitText(`${DIALOG} .zw-sympick-status`, (t) => t === "120 of 124 matches. Type a more exact word.");
    await (await p.find(`${DIALOG} .zw-sympick-cell`)).click();
    expect(await p.hasButton(DIALOG, "Copy")).toBe(true);
    await session.screenshot("browser.en");
  });
});
