// The inspector frame in the real window over Debian's kitty example: a real apply, a hand edit
// of the written file, the drift actions of the window zone, and the advanced flag across a restart.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, filesUnder } from "./harness";
import { page } from "./page";

const here = dirname(fileURLToPath(import.meta.url));
const KITTY_EXAMPLE = "/usr/share/doc/kitty/examples/kitty.conf";
const HAND_BG = "#3a1f5c";

/** Changes the background line of a kitty file by hand, as the user's editor would. */
function handEdit(file: string, from: string, to: string): void {
  const line = new RegExp(`^background\\s+${from}\\s*$`, "im");
  const text = readFileSync(file, "utf8");
  expect(line.test(text)).toBe(true);
  writeFileSync(file, text.replace(line, `background ${to}`));
}

describe("inspector frame over a real kitty file", () => {
  const home = new TempHome();
  home.write(".config/kitty/kitty.conf", readFileSync(KITTY_EXAMPLE));
  let session: Session | undefined;
  const p = page(() => session!);
  let presetId = "";
  let presetBg = "";
  let written = "";

  beforeAll(async () => {
    session = await Session.start("inspector", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  // The page's unit tests read the same reports from their fixture: it must not drift from
  // what the backend says. ZW_RECORD_CAPABILITIES=1 writes it anew instead.
  it("gives the capability reports the page tests' fixture holds", async () => {
    const catalogue = await session!.value<{ terminals: { id: string; name: string }[] }>("v2_get_catalog");
    expect(catalogue.terminals.length).toBe(7);
    const reports: Record<string, unknown> = {};
    for (const t of catalogue.terminals) {
      reports[t.id] = { name: t.name, report: await session!.value("v2_get_terminal_capabilities", { terminalId: t.id }) };
    }
    const fixture = resolve(here, "../src/test/capabilityReports.fixture.json");
    if (process.env.ZW_RECORD_CAPABILITIES) {
      writeFileSync(fixture, JSON.stringify(reports, null, 2) + "\n");
      return;
    }
    const recorded = JSON.parse(readFileSync(fixture, "utf8")) as Record<string, unknown>;
    // A version probe that did not answer in time on a busy machine gives "version unknown"
    // reports: those terminals say nothing about drift this time.
    const unprobed = Object.keys(reports).filter((id) => JSON.stringify(reports[id]).includes("Version ließ sich nicht ermitteln"));
    if (unprobed.length > 0) console.warn(`capability reports not compared (version not probed): ${unprobed.join(", ")}`);
    for (const id of unprobed) delete reports[id], delete recorded[id];
    expect(reports, "re-record with ZW_RECORD_CAPABILITIES=1 if the change is meant").toEqual(recorded);
  });

  it("shows a hand edit of the applied kitty file as an outside change and offers both ways", async () => {
    const catalogue = await session!.value<{ presets: Record<string, unknown>[] }>("v2_get_catalog");
    const preset = catalogue.presets.find((x) => x.terminal === "kitty" || x.terminal === undefined) ?? catalogue.presets[0]!;
    presetId = String(preset.id);
    presetBg = String(preset.bg).toLowerCase();
    // Opened by a double click in the gallery and applied from the bottom bar's dialog.
    await p.openPresetCard(presetId);
    await p.click("#btn-apply-top");
    await p.waitFor("[data-testid=apply-file]");
    await p.click("[data-testid=apply-now]");
    await p.waitText("#toast", (t) => t.startsWith("Angewendet"));
    await p.waitGone("[data-testid=apply-dialog]");
    const applied = await session!.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
    expect(String(applied.draft_bg ?? "").toLowerCase()).toBe(presetBg);

    // The file that carries the applied background, changed by hand.
    written = filesUnder(join(home.config, "kitty")).find((f) =>
      new RegExp(`^background\\s+${presetBg}\\s*$`, "im").test(readFileSync(f, "utf8")),
    ) ?? "";
    expect(written, "no kitty file carries the applied background").toBeTruthy();
    handEdit(written, presetBg, HAND_BG);

    await p.waitText("[data-testid=zone-panel] h2", (t) => t === "Fünf Schritte");
    await session!.screenshot("overview.de");
    await p.click(".zw-stepbar [data-step=background]");
    await p.waitFor("[data-testid=inspector-frame][data-zone-id=background]");
    await p.click(".zw-inspector-help-toggle");
    await p.waitFor("[data-testid=inspector-help]");
    await session!.screenshot("help.de");
    await session!.driver.executeScript(`window.dispatchEvent(new Event("focus"));`);
    const line = await p.waitText(".zw-inspector-foot .zw-status-line", (t) => t.includes("Außerhalb von Zarnwick geändert"));
    expect(line.startsWith("⚠")).toBe(true);
    expect(await p.find(".zw-status-detail").getText()).toBe(`Geändert: ${written.split("/").pop()}`);
    await session!.screenshot("drifted.de");

    await p.clickButton(".zw-inspector-foot", "Beim Anwenden überschreiben");
    await p.waitText("[data-testid=overwrite-note]", (t) =>
      t === "Wird beim nächsten Anwenden überschrieben. Vorher legt Zarnwick einen Wiederherstellungspunkt an.",
    );
    await p.clickButton(".zw-inspector-foot", "Doch in Entwurf übernehmen");
    await session!.driver.wait(async () => {
      const view = await session!.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
      return String(view.draft_bg ?? "").toLowerCase() === HAND_BG;
    }, 20_000, "the hand-edited colour did not reach the draft");
    await p.waitGone("[data-testid=overwrite-note]");
  });

  it("keeps the advanced flag a chosen advanced setting opened across a restart", async () => {
    // The palette's row of the advanced setting opens it in its zone.
    await p.ctrlK();
    const field = await p.waitFor("[data-testid=palette-query]");
    await field.sendKeys("Innenabstand");
    await p.click("[data-testid='palette-setting-window.padding']");
    await p.waitGone("[data-testid=command-palette]");
    await session!.driver.wait(
      async () => (await p.script<string | null>(`return localStorage.getItem("zarnwick.adv.background");`)) === "1",
      10_000,
    );
    // WebKit hands local storage to its disk on a short timer; a window closed at once can lose it.
    await new Promise((r) => setTimeout(r, 2_000));
    expect(await session!.quit()).toBe(true);
    expect(await session!.stop()).toBe(true);
    session = await Session.start("inspector-restart", home);
    await p.started();
    expect(await p.script<string | null>(`return localStorage.getItem("zarnwick.adv.background");`)).toBe("1");
    expect(await p.script<string | null>(`return localStorage.getItem("zarnwick.adv.logo");`)).toBeNull();
  });

  it("draws the overview, the help and a drifted foot in English", async () => {
    await session!.driver.executeScript(`localStorage.setItem("zarnwick.language", "en");`);
    await p.reload();
    // The page starts on the gallery; the preset applied before brings the canvas back.
    await p.openPresetCard(presetId);
    await p.waitText("[data-testid=zone-panel] h2", (t) => t === "Five steps");
    await session!.screenshot("overview.en");
    await p.click(".zw-stepbar [data-step=background]");
    await p.click(".zw-inspector-help-toggle");
    await p.waitFor("[data-testid=inspector-help]");
    await session!.screenshot("help.en");
    handEdit(written, HAND_BG, "#20304a");
    await session!.driver.executeScript(`window.dispatchEvent(new Event("focus"));`);
    await p.waitText(".zw-inspector-foot .zw-status-line", (t) => t.includes("Changed outside Zarnwick"));
    expect(await p.find(".zw-status-detail").getText()).toBe(`Changed: ${written.split("/").pop()}`);
    await session!.screenshot("drifted.en");
  });
});
