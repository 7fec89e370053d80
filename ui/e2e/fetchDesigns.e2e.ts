// A user's own fastfetch file through a gallery design in the real window: the system-information
// zone taken back to the system's rows, framed and applied to every terminal; the frame titled and
// a row named after that apply, and applied; the design saved, another gallery design applied,
// and the saved one opened and applied again. The file holds the user's rows, comment and named
// key colour throughout, and the last apply writes the rows and the logo the saved design wrote.
// Then the gallery design itself, the other one and it again: the same bytes as its first apply.
import { readFileSync } from "node:fs";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DebianHome, Session, endSession, readJsonc } from "./harness";
import { page } from "./page";

const FIRST = "nordic-ember";
const SECOND = "catppuccin-mocha";
const SAVED_NAME = "Mein Rahmen";
const LABEL = "Kern";
const TITLE = "Rechner";

const CUSTOM_ROW = { type: "custom", format: "\u2500\u2500 hardware \u2500\u2500" };
const OWN_FILE = `{
  "modules": [
    "title",
    // my system
    { "type": "os", "keyColor": "blue" },
    ${JSON.stringify(CUSTOM_ROW)},
    "kernel",
    "memory",
    "uptime"
  ]
}
`;

type Row = Record<string, unknown>;
const rowsOf = (text: string): Row[] =>
  ((readJsonc(text) as { modules?: unknown[] }).modules ?? []).map((m) => (typeof m === "string" ? { type: m } : (m as Row)));
const ofType = (rows: Row[], type: string) => rows.filter((r) => String(r.type).toLowerCase() === type);

/** The user's rows as the user wrote them: the comment, the custom line, os in its named colour. */
function expectTheUsersRows(text: string): void {
  expect(text).toContain("// my system");
  const rows = rowsOf(text);
  expect(rows, text).toContainEqual(CUSTOM_ROW);
  const os = ofType(rows, "os");
  expect(os, text).toHaveLength(1);
  expect(os[0]!.keyColor, text).toBe("blue");
  for (const type of ["kernel", "memory", "uptime"]) expect(ofType(rows, type), `${type} in ${text}`).toHaveLength(1);
}

describe("a user's fastfetch file framed, named and applied through a change of design", () => {
  const home = new DebianHome({ ".config/fastfetch/config.jsonc": OWN_FILE });
  const shared = `${home.config}/fastfetch/config.jsonc`;
  const read = () => readFileSync(shared, "utf8");
  let session: Session;
  const p = page(() => session);
  const frame = `[data-testid=inspector-frame][data-zone-id=sysinfo]`;
  const draft = () => session.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
  let afterSaved = "";
  let afterAgain = "";

  /** Waits until the draft's value under `key` passes `wanted`. */
  async function draftHas(key: string, wanted: (v: unknown) => boolean, what: string): Promise<void> {
    let last: unknown;
    await session.driver.wait(async () => wanted((last = (await draft())[key])), 20_000, `${what}: ${key} is ${JSON.stringify(last)}`);
  }
  async function openZone(): Promise<void> {
    if (!(await p.present(frame))) await p.click(".zw-stepbar [data-step=sysinfo]");
    await p.waitFor(frame);
  }
  async function tab(advanced: boolean): Promise<void> {
    const css = `${frame} .zw-inspector-tabs [role=tab]:nth-child(${advanced ? 2 : 1})`;
    await p.click(css);
    await session.driver.wait(async () => (await p.find(css).getAttribute("aria-selected")) === "true", 10_000);
  }
  /** Apply with every terminal's part, as the dialog's box asks; resolves once the page says it applied. */
  async function applyAll(): Promise<void> {
    await p.click("#btn-apply-top");
    const box = await p.waitFor("[data-testid=apply-all]");
    if (!(await box.isSelected())) await box.click();
    await session.driver.wait(async () => (await p.find("[data-testid=apply-all]").isSelected()), 10_000);
    await p.waitFor("[data-testid=apply-file]");
    await p.click("[data-testid=apply-now]");
    // The dialog closes once the apply is done and stays open when it failed; an earlier apply's
    // toast may still be up, so only the dialog tells this one's end.
    await session.driver.wait(
      async () => !(await p.present("[data-testid=apply-dialog]")) || (await p.present(".zw-error-toast-text")),
      300_000,
      "the apply neither ended nor failed",
    );
    expect(await p.present(".zw-error-toast-text")).toBe(false);
    await p.waitText("#toast", (t) => t.startsWith("Angewendet"));
  }

  beforeAll(async () => {
    session = await Session.start("fetch-designs", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("takes the zone back to the user's rows in a gallery design, frames it and applies", async () => {
    await p.openPresetCard(FIRST);
    await openZone();
    // The zone's own way back to what the system shows, once the page knows the zone differs.
    const reset = `${frame} .zw-inspector-actions button`;
    await session.driver.wait(
      async () => {
        const button = (await p.present(reset)) ? await p.find(reset) : null;
        return button !== null && (await button.getText()) === "↺ Zurück auf Systemstand" && (await button.isEnabled());
      },
      30_000,
      "the zone offered no way back to the system",
    );
    await p.click(reset);
    await draftHas("draft_sysinfo_modules", (v) => Array.isArray(v) && v.includes("uptime") && v.includes("kernel"), "the user's rows");
    await tab(true);
    await p.clickButton(`${frame} [data-setting-id="sysinfo.groupBox"]`, "Rund");
    await draftHas("draft_group_box", (v) => v === "rounded", "the frame");
    await applyAll();

    const text = read();
    expectTheUsersRows(text);
    const frameRows = rowsOf(text).filter((r) => r.type === "custom" && /[╭╰]/.test(String(r.format ?? "")));
    expect(frameRows.length, text).toBeGreaterThanOrEqual(2);
  });

  it("titles the frame and names a row after the apply, applies, and the file holds both", async () => {
    // Both saves go out after an apply that read the frame's colour back as the file spells it.
    await openZone();
    await tab(false);
    const title = await p.find(`${frame} .zw-sysinfo-first-title input`);
    await session.driver.executeScript("arguments[0].select();", title);
    await title.sendKeys(TITLE, Key.ENTER);
    await draftHas("draft_group_titles", (v) => Array.isArray(v) && v[0] === TITLE, "the frame's title");
    await tab(true);
    const field = await p.find(`${frame} [data-setting-id="sysinfo.itemText"] [data-row-text=kernel] input[aria-label^="Name für"]`);
    await session.driver.executeScript("arguments[0].select();", field);
    await field.sendKeys(LABEL, Key.ENTER);
    await draftHas("draft_item_labels", (v) => (v as Record<string, string> | undefined)?.kernel === LABEL, "the name");
    expect(await p.present(".zw-error-toast-text")).toBe(false);
    await applyAll();

    const text = read();
    expectTheUsersRows(text);
    const kernel = ofType(rowsOf(text), "kernel");
    expect(String(kernel[0]!.key ?? ""), text).toContain(LABEL);
    const top = rowsOf(text).find((r) => r.type === "custom" && String(r.format ?? "").includes("╭"));
    expect(String(top?.format ?? ""), text).toContain(`{#blue}╭─ ${TITLE}`);
  });

  it("saves the design, applies another gallery design, and the saved one again writes its rows and logo as before", async () => {
    afterSaved = read();
    await p.fromMoreMenu("Als eigene Vorlage speichern …");
    const name = await p.waitFor("[data-testid=save-design-dialog] input[type=text]");
    await session.driver.executeScript("arguments[0].select();", name);
    await name.sendKeys(SAVED_NAME, Key.ENTER);
    await p.waitText("#toast", (t) => t === `Entwurf „${SAVED_NAME}“ gespeichert`);
    await p.waitGone("[data-testid=save-design-dialog]");

    await p.backToGallery();
    await p.openPresetCard(SECOND);
    await applyAll();
    const between = read();
    expect(between).not.toBe(afterSaved);
    expect(between).toContain("// my system");
    expect(rowsOf(between), between).toContainEqual(CUSTOM_ROW);

    await p.backToGallery();
    // The saved design's card, found by the name the user gave it.
    const id = await session.driver.wait(
      () =>
        session.driver.executeScript<string | null>(
          `const head = [...document.querySelectorAll("#my-designs-grid .zw-my-design-head .zw-link")].find((b) => b.textContent === arguments[0]);
           return head ? head.closest("[data-design-id]").dataset.designId : null;`,
          SAVED_NAME,
        ),
      20_000,
      "the saved design has no card",
    );
    await p.openSavedDesign(id!);
    await applyAll();
    afterAgain = read();

    expectTheUsersRows(afterAgain);
    // As fastfetch reads them: a row named by its type alone is that row, however it is spelt.
    expect(rowsOf(afterAgain), afterAgain).toEqual(rowsOf(afterSaved));
    const logo = (text: string) => (readJsonc(text) as { logo?: unknown }).logo;
    expect(logo(afterAgain), afterAgain).toEqual(logo(afterSaved));
  });

  // Also what another design wrote and the saved one leaves unset (separator, bars, title colour)
  // goes back to the user's: the same bytes.
  it("the saved design again writes the whole file as it wrote it before", () => {
    const asRead = (text: string) => ({ ...(readJsonc(text) as object), modules: rowsOf(text) });
    expect(asRead(afterAgain)).toEqual(asRead(afterSaved));
    expect(afterAgain).toBe(afterSaved);
  });

  it("the gallery design itself over that file, then the other one and it again, writes the same bytes", async () => {
    await p.backToGallery();
    await p.openPresetCard(FIRST);
    await applyAll();
    const first = read();
    // The design's own colours and rows, round the user's: the comment, the custom line, the name.
    expect(first).toContain("// my system");
    expect(rowsOf(first), first).toContainEqual(CUSTOM_ROW);
    expect(String(ofType(rowsOf(first), "kernel")[0]?.key ?? ""), first).toContain(LABEL);
    await p.backToGallery();
    await p.openPresetCard(SECOND);
    await applyAll();
    expect(read()).not.toBe(first);
    await p.backToGallery();
    await p.openPresetCard(FIRST);
    await applyAll();
    expect(read()).toBe(first);
  });
});
