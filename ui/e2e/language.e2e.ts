// The page's language at start: German unless "en" is stored, and a stored value it does not
// know is replaced by the one it uses.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession } from "./harness";

const KEY = "zarnwick.language";

describe("the page's language at start", () => {
  const home = new TempHome();
  let session: Session;

  beforeAll(async () => {
    session = await Session.start("language", home);
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  const state = () =>
    session.driver.executeScript<[string, string | null]>(
      "return [document.documentElement.lang, localStorage.getItem(arguments[0])]",
      KEY,
    );

  async function reloadWith(stored: string): Promise<[string, string | null]> {
    await session.driver.executeScript("localStorage.setItem(arguments[0], arguments[1])", KEY, stored);
    await session.driver.navigate().refresh();
    await session.pageLoaded();
    return state();
  }

  it("mounts in German when nothing is stored and remembers it", async () => {
    expect(await state()).toEqual(["de", "de"]);
  });

  it.each([
    ["en", ["en", "en"]],
    ["EN", ["de", "de"]],
    ["de", ["de", "de"]],
  ])("stored %j gives %j after a reload", async (stored, expected) => {
    expect(await reloadWith(stored)).toEqual(expected);
  });
});
