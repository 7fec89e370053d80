// A user's own starship.toml in the real window: no `format` (starship's own prompt), a module
// the user turned off and an input symbol of their own. The current look taken over, only the
// directory segment's colour changed in the prompt zone, applied: the file starship reads in
// kitty differs from the user's in the directory's style alone.
import { existsSync, readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession } from "./harness";
import { page } from "./page";

const KITTY_EXAMPLE = "/usr/share/doc/kitty/examples/kitty.conf";
const SKEL_BASHRC = "/etc/skel/.bashrc";
const NEW_COLOUR = "#ff8800";

const OWN_FILE = `# my prompt: starship's own line
add_newline = false

[directory]
style = "bold cyan"  # mine
truncation_length = 3

[username]
disabled = true

[character]
success_symbol = "[➜](bold green)"
`;
// The one change: the colour goes into the directory's own style, its weight kept.
const EXPECTED = OWN_FILE.replace('style = "bold cyan"', `style = "bold fg:${NEW_COLOUR}"`);

class OwnPromptHome extends TempHome {
  constructor() {
    super();
    this.write(".config/kitty/kitty.conf", readFileSync(KITTY_EXAMPLE));
    this.write(".bashrc", readFileSync(SKEL_BASHRC));
    this.write(".config/starship.toml", OWN_FILE);
  }
  env(): NodeJS.ProcessEnv {
    return { ...super.env(), SHELL: "/usr/bin/bash" };
  }
}

describe("a user's own starship.toml without a format, taken over, with one segment's colour changed", () => {
  const home = new OwnPromptHome();
  const shared = `${home.config}/starship.toml`;
  const kittyCopy = `${home.config}/zarnwick/terminals/kitty/starship.toml`;
  let session: Session;
  const p = page(() => session);

  beforeAll(async () => {
    session = await Session.start("own-prompt-file", home);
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

  it("changes the directory's colour in the prompt zone and applies", async () => {
    await p.click(`.prompt-pill[data-zone="seg-dir"]`);
    const field = await p.waitFor(`[data-setting-id='prompt.segmentColor'] .zw-color-hex`);
    await session.driver.executeScript("arguments[0].select();", field);
    await field.sendKeys(NEW_COLOUR, "\n");
    await session.driver.wait(
      async () => {
        const view = await session.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
        const colours = (view.draft_seg_colors ?? {}) as Record<string, string>;
        return String(colours.dir ?? "").toLowerCase() === NEW_COLOUR;
      },
      20_000,
      "the directory's colour did not reach the draft",
    );
    await p.click("#btn-apply-top");
    await p.waitFor("[data-testid=apply-file]");
    await p.click("[data-testid=apply-now]");
    await p.waitText("#toast", (t) => t.startsWith("Angewendet"), 90_000);
    await p.waitGone("[data-testid=apply-dialog]");
  });

  it("writes kitty's starship.toml as the user's file with the directory's style changed alone", () => {
    expect(existsSync(kittyCopy), "no copy for kitty").toBe(true);
    expect(readFileSync(kittyCopy, "utf8")).toBe(EXPECTED);
  });

  it("leaves the user's own file as it was, or changed in that style alone", () => {
    const text = readFileSync(shared, "utf8");
    if (text !== OWN_FILE) expect(text).toBe(EXPECTED);
  });
});
