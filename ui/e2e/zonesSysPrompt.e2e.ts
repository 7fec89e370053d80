// The system-information and prompt zones in the real window: lines and segments edited with the
// zones' own controls and applied, the written fastfetch and starship files read back with their
// own formats' readers, the zones' file imports, and the git pill of the preview.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { By, Key, type WebElement } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession } from "./harness";
import { page } from "./page";

const KITTY_EXAMPLE = "/usr/share/doc/kitty/examples/kitty.conf";
const SKEL_BASHRC = "/etc/skel/.bashrc";
const STRIP_JSONC = resolve(dirname(fileURLToPath(import.meta.url)), "../../tests/adapters/fastfetch/config_pass/strip_jsonc.py");

class BashHome extends TempHome {
  env(): NodeJS.ProcessEnv {
    return { ...super.env(), SHELL: "/usr/bin/bash" };
  }
}

/** fastfetch's JSONC read with the project's own reader (comments and trailing commas dropped). */
function readJsonc(path: string): Record<string, unknown> {
  return JSON.parse(execFileSync("python3", [STRIP_JSONC, path], { encoding: "utf8" }));
}

/** starship.toml as Python's tomllib reads it. */
function readToml(path: string): Record<string, unknown> {
  const script = "import json, sys, tomllib\nprint(json.dumps(tomllib.load(open(sys.argv[1], 'rb'))))";
  return JSON.parse(execFileSync("python3", ["-c", script, path], { encoding: "utf8" }));
}

describe("system-information and prompt zones in the real window", () => {
  const home = new BashHome();
  home.write(".config/kitty/kitty.conf", readFileSync(KITTY_EXAMPLE));
  home.write(".bashrc", readFileSync(SKEL_BASHRC));
  let session: Session;
  const p = page(() => session);
  let presetId = "";
  const draft = () => session.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
  const frame = (zone: string) => `[data-testid=inspector-frame][data-zone-id=${zone}]`;

  async function openZone(zone: string): Promise<void> {
    // The prompt's step may be squeezed out of the narrow step bar; its preview line opens it too.
    await p.click(zone === "prompt" ? ".prompt-line" : `.zw-stepbar [data-step=${zone}]`);
    await p.waitFor(frame(zone));
  }
  async function tab(zone: string, advanced: boolean): Promise<void> {
    await p.click(`${frame(zone)} .zw-inspector-tabs [role=tab]:nth-child(${advanced ? 2 : 1})`);
    await session.driver.wait(
      async () => (await p.find(`${frame(zone)} .zw-inspector-tabs [role=tab]:nth-child(${advanced ? 2 : 1})`).getAttribute("aria-selected")) === "true",
      10_000,
    );
  }
  /** Waits until the draft's value under `key` passes `wanted`; returns it. */
  async function draftHas<T>(key: string, wanted: (v: T) => boolean, what: string): Promise<T> {
    let last: T | undefined;
    await session.driver.wait(async () => {
      last = (await draft())[key] as T;
      return last !== undefined && wanted(last);
    }, 20_000, `${what}: ${key} is ${JSON.stringify(last)}`);
    return last!;
  }
  async function applyNow(): Promise<string[]> {
    await p.click("#btn-apply-top");
    await p.waitFor("[data-testid=apply-file]");
    const files = await session.driver.executeScript<string[]>(
      `return [...document.querySelectorAll("[data-testid=apply-file]")].map((f) => f.dataset.path);`,
    );
    await p.click("[data-testid=apply-now]");
    await p.waitText("#toast", (t) => t.startsWith("Angewendet"));
    await p.waitGone("[data-testid=apply-dialog]");
    return files;
  }
  async function choose(zone: string, path: string): Promise<void> {
    const input = await p.find(`[data-setting-id="${zone}.fileImport"] input[type=file]`);
    await session.driver.executeScript("arguments[0].hidden = false;", input);
    await input.sendKeys(path);
    await session.driver.executeScript("arguments[0].hidden = true;", input);
  }

  beforeAll(async () => {
    session = await Session.start("zones-sys-prompt", home);
    await p.started();
    const catalogue = await session.value<{ presets: { id: string }[] }>("v2_get_catalog");
    presetId = catalogue.presets[0]!.id;
    await p.openPresetCard(presetId);
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("lines switched off, moved and added, a frame, bars and a block title reach the written fastfetch file", async () => {
    await openZone("sysinfo");
    await tab("sysinfo", false);
    await session.screenshot("sysinfo-basic.de");
    const rows = `${frame("sysinfo")} .zw-sysinfo-active li.zw-sortable-row`;
    const labels = async () =>
      session.driver.executeScript<string[]>(`return [...document.querySelectorAll(arguments[0])].map((r) => r.querySelector(".zw-sortable-body").textContent);`, rows);
    const before = await labels();
    expect(before.length).toBeGreaterThan(3);
    // The second line switched off.
    await p.click(`${rows}:nth-child(2) [role=switch]`);
    await session.driver.wait(async () => !(await labels()).includes(before[1]!), 10_000, "the line stayed");
    // The first line moved down one.
    await p.click(`${rows}:nth-child(1) .zw-sortable-move:last-of-type`);
    await session.driver.wait(async () => (await labels())[1] === before[0], 10_000, "the line did not move");
    // A line from the add matrix.
    const add = await p.waitFor(`${frame("sysinfo")} .zw-sysinfo-grid button[data-module]`);
    const added = (await add.getAttribute("data-module")) ?? "";
    await add.click();
    const lines = await draftHas<string[]>("draft_sysinfo_modules", (l) => Array.isArray(l) && l.includes(added), "the added line");

    await tab("sysinfo", true);
    await p.clickButton(`${frame("sysinfo")} [data-setting-id="sysinfo.groupBox"]`, "Rund");
    await draftHas<string>("draft_group_box", (v) => v === "rounded", "the frame");
    await p.clickButton(`${frame("sysinfo")} [data-setting-id="sysinfo.barMode"]`, "Balken");
    await draftHas<string>("draft_bar_mode", (v) => v === "bar", "the bar mode");
    await tab("sysinfo", false);
    const title = await p.waitFor(`${frame("sysinfo")} .zw-sysinfo-first-title input`);
    await session.driver.executeScript("arguments[0].select();", title);
    await title.sendKeys("Rechner", Key.ENTER);
    await session.driver.wait(async () => (await p.find(".zw-sysinfo-first-title input").getAttribute("value")) === "Rechner", 10_000);
    const finalLines = (await draft()).draft_sysinfo_modules as string[];
    expect(finalLines).toEqual(lines);

    const files = await applyNow();
    const config = files.find((f) => f.endsWith(".jsonc"));
    expect(config, files.join(", ")).toBeDefined();
    const modules = (readJsonc(config!).modules as Array<string | Record<string, unknown>>).map((m) =>
      typeof m === "string" ? { type: m } : m,
    );
    const titleRow = modules.findIndex((m) => m.type === "custom" && String(m.format ?? "").includes("Rechner") && !String(m.format ?? "").includes("SystemRechner"));
    expect(titleRow).toBeGreaterThanOrEqual(0);
    const kinds = modules.filter((m) => m.type !== "custom").map((m) => String(m.type).toLowerCase());
    expect(kinds).toEqual(finalLines.map((l) => (l.startsWith("disk:") ? "disk" : l)));
    // fastfetch's percent type 6: the bar alone.
    expect((readJsonc(config!).display as { percent?: { type?: number } }).percent?.type).toBe(6);
  });

  it("segments moved with a separator and a segment symbol reach the written starship.toml", async () => {
    await openZone("prompt");
    await tab("prompt", true);
    const { draft_segments: segments, draft_separator: separatorBefore } = (await draft()) as { draft_segments?: string[]; draft_separator?: string };
    await p.click(`${frame("prompt")} [data-setting-id="prompt.segments"] li:nth-child(1) .zw-sortable-move:last-of-type`);
    const moved = await draftHas<string[]>("draft_segments", (s) => Array.isArray(s) && s.join() !== (segments ?? []).join(), "the move");
    await p.click(`${frame("prompt")} [data-setting-id="prompt.separator"] button[aria-pressed=false]`);
    const separator = await draftHas<string>("draft_separator", (v) => typeof v === "string" && v !== separatorBefore, "the separator");
    // A suggested symbol the preview's prompt does not show yet.
    const shownBefore = await p.find(".prompt-line").getText();
    await p.waitFor(`${frame("prompt")} [data-segment-symbols] .zw-chip`);
    let chip: WebElement | undefined;
    let glyph = "";
    for (const c of await session.driver.findElements(By.css(`${frame("prompt")} [data-segment-symbols] .zw-chip`))) {
      glyph = await c.getText();
      if (!shownBefore.includes(glyph)) {
        chip = c;
        break;
      }
    }
    expect(chip, shownBefore).toBeDefined();
    const segment = await session.driver.executeScript<string>("return arguments[0].closest('[data-segment-symbols]').dataset.segmentSymbols", chip);
    await chip!.click();
    await session.driver.wait(async () => (await chip!.getAttribute("aria-pressed")) === "true", 20_000, "the symbol was not taken");

    const files = await applyNow();
    const toml = files.find((f) => f.endsWith("starship.toml"));
    expect(toml, files.join(", ")).toBeDefined();
    const read = readToml(toml!);
    const format = String(read.format);
    const at = moved.map((s) => format.indexOf(`$${s}`));
    expect(at.every((i) => i >= 0), format).toBe(true);
    expect([...at].sort((a, b) => a - b)).toEqual(at);
    // The segment's module table carries the symbol, and the format names that module.
    const table = Object.entries(read).find(([, v]) => typeof v === "object" && v !== null && JSON.stringify(v).includes(glyph));
    expect(table?.[0] ?? "", JSON.stringify(read)).toMatch(new RegExp(`^${segment}`));
    expect(format).toContain(`$${table![0]}`);
    expect(separator).not.toBe(separatorBefore);
  });

  it("the import zones list a custom module and a command module as not taken over and refuse 600 KiB", async () => {
    const own = join(home.root, "starship.toml");
    writeFileSync(own, 'format = "$directory$git_branch${custom.hallo}$character"\n\n[custom.hallo]\ncommand = "echo hallo"\nwhen = true\n');
    await p.click(`${frame("prompt")} .zw-inspector-tabs [role=tab]:nth-child(2)`);
    await choose("prompt", own);
    const promptReport = await p.waitText(`[data-setting-id="prompt.fileImport"] .zw-file-import-result`, (t) => t.includes("Nicht übernommen"));
    expect(promptReport).toContain("custom");
    const big = join(home.root, "gross.toml");
    writeFileSync(big, Buffer.alloc(600 * 1024, 0x23));
    await choose("prompt", big);
    expect(await p.waitText(`[data-setting-id="prompt.fileImport"] .zw-file-import-warning`, (t) => t !== "")).toBe("Die Datei ist zu groß (über 512 KiB).");

    const jsonc = join(home.root, "fastfetch.jsonc");
    writeFileSync(jsonc, '{\n  // eigene Zeilen\n  "modules": ["os", "kernel", {"type": "command", "text": "echo hallo"}, "memory"]\n}\n');
    await openZone("sysinfo");
    await tab("sysinfo", true);
    await choose("sysinfo", jsonc);
    const sysReport = await p.waitText(`[data-setting-id="sysinfo.fileImport"] .zw-file-import-result`, (t) => t.includes("Nicht übernommen"));
    expect(sysReport).toContain("command");
    await session.screenshot("sysinfo-import.de");
  });

  it("a click on the git pill opens the prompt zone with the git segment's colour", async () => {
    const pill = `.prompt-pill[data-zone="seg-git"]`;
    if (!(await p.present(pill))) {
      await openZone("prompt");
      await tab("prompt", true);
      await p.click(`${frame("prompt")} button[data-segment=git]`);
    }
    await p.click(pill);
    const label = await p.waitText(`${frame("prompt")} [data-setting-id="prompt.segmentColor"] .zw-setting-label`, (t) => t !== "");
    expect(label).toBe("Bausteinfarbe (Git-Zweig)");
  });

  it("draws both zones basic and advanced in both languages", async () => {
    const shots = async (lang: string) => {
      await openZone("sysinfo");
      await tab("sysinfo", false);
      await session.screenshot(`sysinfo-basic.${lang}`);
      await tab("sysinfo", true);
      const bar = await p.find(`${frame("sysinfo")} [data-setting-id="sysinfo.barMode"] button:nth-child(3)`);
      if ((await bar.getAttribute("aria-pressed")) !== "true") await bar.click();
      const box = await p.find(`${frame("sysinfo")} [data-setting-id="sysinfo.groupBox"] button:nth-child(3)`);
      if ((await box.getAttribute("aria-pressed")) !== "true") await box.click();
      await p.waitFor(`${frame("sysinfo")} [data-setting-id="sysinfo.barChars"]`);
      await session.screenshot(`sysinfo-advanced.${lang}`);
      await openZone("prompt");
      await tab("prompt", false);
      await session.screenshot(`prompt-basic.${lang}`);
      await tab("prompt", true);
      await session.screenshot(`prompt-advanced.${lang}`);
    };
    await shots("de");
    await session.driver.executeScript(`localStorage.setItem("zarnwick.language", "en");`);
    await p.reload();
    await p.openPresetCard(presetId);
    await shots("en");
    expect(await session.driver.findElements(By.css(frame("prompt")))).toHaveLength(1);
  });
});
