// A user's own fastfetch file in the real window: the current look taken over, only the logo
// colour changed in the logo zone, applied. The file then differs in the logo colour alone: its
// rows keep their order, their own key colour and icons, the rows the design cannot show stay,
// and every other byte outside the logo object is the user's.
import { existsSync, readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DebianHome, Session, endSession, readJsonc } from "./harness";
import { page } from "./page";

const ZONE = "[data-zone-id=logo]";
const NEW_COLOUR = "#ff8800";

// Native rows (a custom line, a format of its own), a named key colour, the user's own icons.
const OWN_FILE = `{
  "$schema": "https://github.com/fastfetch-cli/fastfetch/raw/dev/doc/json_schema.json",
  "logo": {
    "source": "arch_small"
  },
  "display": {
    "separator": " \u2192 "
  },
  "modules": [
    "title",
    // my system
    { "type": "os", "key": "\uf303 OS", "keyColor": "blue" },
    { "type": "kernel", "format": "{release}" },
    { "type": "custom", "format": "\u2500\u2500 hardware \u2500\u2500" },
    { "type": "cpu", "key": "\u251c\u2500\u2605 CPU", "keyColor": "magenta" },
    "memory",
    "uptime"
  ]
}
`;

/** The user's file with the logo's colours set to the new colour and nothing else changed. */
function expectOnlyTheLogoColour(after: string): void {
  const wanted = readJsonc(OWN_FILE);
  const got = readJsonc(after) as { logo?: Record<string, unknown> };
  const colours = got.logo?.color as Record<string, string> | undefined;
  expect(colours, after).toBeDefined();
  for (const value of Object.values(colours!)) expect(value.toLowerCase()).toBe(NEW_COLOUR);
  // Without the logo's colours the values are the user's, rows in their order included.
  const { color: _added, ...logo } = got.logo!;
  expect({ ...got, logo }, after).toEqual(wanted);
  // And so is every byte after the logo object: the separator, the rows, their comment.
  const tail = (text: string) => text.slice(text.indexOf('"display"'));
  expect(tail(after)).toBe(tail(OWN_FILE));
}

describe("a user's own fastfetch file, taken over, with only the logo colour changed", () => {
  const home = new DebianHome({ ".config/fastfetch/config.jsonc": OWN_FILE });
  const shared = `${home.config}/fastfetch/config.jsonc`;
  const kittyCopy = `${home.config}/zarnwick/terminals/kitty/fastfetch.jsonc`;
  let session: Session;
  const p = page(() => session);

  beforeAll(async () => {
    session = await Session.start("own-fetch-file", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("takes over the current look", async () => {
    await p.click("#gallery-screen:not(.hidden) #gallery-take-look");
    await p.waitFor("#canvas-screen:not(.hidden)");
    await p.waitText("#toast", (t) => t === "Aktuelles System-Aussehen übernommen");
  });

  it("changes the logo colour in the logo zone and applies", async () => {
    // The overview's step card: the toast of the take-over may still cover the step bar, and a
    // small distribution logo leaves little of the preview to click on.
    if (!(await p.present(ZONE))) await p.click(".zw-overview-card[data-step=logo]");
    const field = await p.waitFor(`${ZONE} [data-setting-id='logo.color'] .zw-color-hex`);
    await session.driver.executeScript("arguments[0].select();", field);
    await field.sendKeys(NEW_COLOUR, "\n");
    await session.driver.wait(
      async () => {
        const view = await session.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
        return String(view.draft_logo_color ?? "").toLowerCase() === NEW_COLOUR;
      },
      20_000,
      "the logo colour did not reach the draft",
    );
    await p.click("#btn-apply-top");
    await p.waitFor("[data-testid=apply-file]");
    await p.click("[data-testid=apply-now]");
    await p.waitText("#toast", (t) => t.startsWith("Angewendet"), 90_000);
    await p.waitGone("[data-testid=apply-dialog]");
  });

  it("leaves the file fastfetch reads in kitty as it was but for the logo colour", () => {
    // The draft is kitty's: its copy in kitty's own folder is what fastfetch shows there.
    expect(existsSync(kittyCopy), "no copy for kitty").toBe(true);
    expectOnlyTheLogoColour(readFileSync(kittyCopy, "utf8"));
  });

  it("changes the user's shared file in nothing but the logo colour", () => {
    const text = readFileSync(shared, "utf8");
    if (text !== OWN_FILE) expectOnlyTheLogoColour(text);
  });
});
