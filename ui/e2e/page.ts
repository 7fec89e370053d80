// The page's own helpers over one session, shared by the tests that drive its dialogs.
import { By, Key, WebElementPromise, type WebElement } from "selenium-webdriver";
import type { Session } from "./harness";

/** The page's own helpers over one session. */
export function page(session: () => Session) {
  const driver = () => session().driver;
  const script = <T>(text: string, ...args: unknown[]) => driver().executeScript<T>(text, ...args);
  const present = async (css: string) => (await driver().findElements(By.css(css))).length > 0;
  const waitFor = (css: string, ms = 20_000) =>
    driver().wait(async () => (await driver().findElements(By.css(css)))[0], ms, `${css} did not appear`) as Promise<WebElement>;
  /** The element once it is drawn: the page draws much of itself a moment after the state that asks for it. */
  const find = (css: string) => new WebElementPromise(driver(), waitFor(css));
  const waitGone = (css: string, ms = 10_000) =>
    driver().wait(async () => !(await present(css)), ms, `${css} did not go away`);
  const waitText = (css: string, wanted: (text: string) => boolean, ms = 20_000) =>
    driver().wait(
      async () => {
        const found = await driver().findElements(By.css(css));
        // The rendered text, else the element's own text: WebKitWebDriver gives an empty text for
        // an element whose line is cut with an ellipsis (the bottom bar's summary, a status line).
        let text = found[0] ? await found[0].getText() : "";
        if (found[0] && text === "") text = ((await found[0].getAttribute("textContent")) ?? "").trim();
        return wanted(text) ? text : false;
      },
      ms,
      `${css} did not get the text`,
    ) as Promise<string>;
  /**
   * Clicks the element once it is there; a click that meets an element the page is just drawing
   * anew is tried again on the fresh one.
   */
  const clickWhen = (find: () => Promise<WebElement | undefined>, what: string) =>
    driver().wait(
      async () => {
        try {
          const element = await find();
          if (!element) return false;
          await element.click();
          return true;
        } catch {
          return false;
        }
      },
      20_000,
      `could not click ${what}`,
    );
  const click = (css: string) => clickWhen(async () => (await driver().findElements(By.css(css)))[0], css);
  const clickButton = (within: string, label: string) =>
    clickWhen(async () => {
      for (const b of await driver().findElements(By.css(`${within} button`))) if ((await b.getText()) === label) return b;
      return undefined;
    }, `"${label}" in ${within}`);
  const hasButton = async (within: string, label: string) => {
    for (const b of await driver().findElements(By.css(`${within} button`))) if ((await b.getText()) === label) return true;
    return false;
  };
  /**
   * The start is drawn and so is what the page's second script brings (the canvas header, the
   * bottom bar, the hub and the dialogs): each part is there as soon as the state asks for it.
   */
  const started = () =>
    driver().wait(
      () => script<boolean>(`const d = document.documentElement.dataset; return d.zwStartup === "done" && d.zwRest === "drawn";`),
      60_000,
      "the page did not finish its start",
    );
  const ctrlK = () => driver().actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  const escape = () => driver().actions().sendKeys(Key.ESCAPE).perform();
  const activeTestId = () => script<string | null>("return document.activeElement?.dataset?.testid ?? null");

  /** Ctrl+K, the query, and the palette's action with that id. */
  async function fromPalette(query: string, action: string): Promise<void> {
    await ctrlK();
    const field = await waitFor("[data-testid=palette-query]");
    await field.sendKeys(query);
    await click(`[data-testid=palette-action-${action}]`);
    await waitGone("[data-testid=command-palette]");
  }

  const row = async (id: string) => (await find(`[data-testid=status-row-${id}] dd`)).getText();
  /** Waits for the error strip to show `wanted`; on a time-out the test sees what it showed. The
   *  strip's own text only: its close button "×" is part of the strip's text too. */
  const errorShown = async (wanted: string) => {
    const text = ".zw-error-toast-text";
    try {
      return await waitText(text, (t) => t === wanted);
    } catch {
      return present(text).then((there) => (there ? find(text).getText() : "(no error shown)"));
    }
  };

  const canvasShown = "#canvas-screen:not(.hidden)";
  const galleryShown = "#gallery-screen:not(.hidden)";

  /** A double click on the preset's card in the gallery's grid; resolves once the canvas shows. */
  async function openPresetCard(presetId: string): Promise<void> {
    const card = await waitFor(`${galleryShown} #gallery-grid [data-preset-id="${presetId}"]`);
    // A card below the fold must be scrolled to before the pointer can reach it.
    await driver().executeScript("arguments[0].scrollIntoView({ block: 'center' })", card);
    await driver().actions().doubleClick(card).perform();
    await waitFor(canvasShown);
  }

  /** Opens a saved design from its card under "Meine Entwürfe"; resolves once the canvas shows. */
  async function openSavedDesign(designId: string): Promise<void> {
    await click(`${galleryShown} #my-designs-grid [data-design-id="${designId}"] .zw-my-design-head .zw-link`);
    await waitFor(canvasShown);
  }

  /** The canvas header's brand button back to the gallery. */
  async function backToGallery(): Promise<void> {
    await click(`${canvasShown} #btn-back-gallery`);
    await waitFor(galleryShown);
  }

  /** The bottom bar's "Mehr" menu and its entry with that text. */
  async function fromMoreMenu(label: string): Promise<void> {
    await click(`${canvasShown} #btn-more-menu`);
    await clickButton("#more-menu", label);
    await waitGone("#more-menu");
  }

  /** Loads the page anew, as a restart of the page does, and waits for its start-up. */
  async function reload(): Promise<void> {
    await script("delete document.documentElement.dataset.zwStartup;");
    await driver().navigate().refresh();
    await session().pageLoaded();
    await started();
  }

  /** Waits for the start-up; for English the language is stored as the user's choice and the page loaded anew. */
  async function startedIn(language: "de" | "en"): Promise<void> {
    await started();
    if (language === "de") return;
    await script(`localStorage.setItem('zarnwick.language', '${language}')`);
    await reload();
  }

  /**
   * Records the command names the page sends from now on, so a test can see one was never sent.
   * The handler's prototype is wrapped: WebKit collects the handler object itself and makes it
   * anew without anything set on it.
   */
  const watchCalls = () =>
    script(
      `const prototype = Object.getPrototypeOf(window.webkit.messageHandlers.zarnwick);
       if (!window.__zwCalls) {
         window.__zwCalls = [];
         const send = prototype.postMessage;
         prototype.postMessage = function (m) { window.__zwCalls.push(m.cmd); return send.call(this, m); };
       }
       window.__zwCalls.length = 0;`,
    );
  const calls = () => script<string[]>("return window.__zwCalls.slice()");

  /**
   * Hands a file to a file input, as picking it in the file dialog does, and waits until the page
   * has seen the pick (a pick the driver dropped under load is made again).
   */
  async function choose(css: string, path: string): Promise<void> {
    const input = await find(css);
    await script(
      `const input = arguments[0];
       input.hidden = false;
       window.__zwPicked = false;
       input.addEventListener("change", () => (window.__zwPicked = true), { once: true });`,
      input,
    );
    for (let attempt = 0; ; ++attempt) {
      await input.sendKeys(path);
      const seen = await driver()
        .wait(() => script<boolean>("return window.__zwPicked === true"), 5_000)
        .then(() => true, () => false);
      if (seen || attempt === 1) break;
    }
    await script("arguments[0].hidden = true;", input);
  }

  return {
    watchCalls, calls, choose,
    script, find, present, waitFor, waitGone, waitText, click, clickButton, hasButton, started, ctrlK, escape, activeTestId,
    fromPalette, row, errorShown, openPresetCard, openSavedDesign, backToGallery, fromMoreMenu, reload, startedIn,
  };
}

/** The text the page shows for a failed command: a CommandError's message, else the text. */
export const messageOf = (error: unknown) =>
  typeof error === "object" && error !== null && "message" in error ? String(error.message) : String(error);

/**
 * A page script with the shell's controller bound to `controller`, found through React's
 * internals from the root's first element: for checks that read what the shell holds.
 */
export const controllerScript = (body: string) =>
  `const el = document.getElementById("gallery-screen");
   let fiber = el[Object.keys(el).find((k) => k.startsWith("__reactFiber$"))];
   while (fiber && !(fiber.memoizedProps && fiber.memoizedProps.controller)) fiber = fiber.return;
   const controller = fiber.memoizedProps.controller;
   ${body}`;
