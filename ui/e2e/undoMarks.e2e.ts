// Undo, redo and the change marks in the real window, against the files on disk: an undo right
// after an apply takes back the one change and marks one area, its redo none; every preset
// applied without an edit leaves no mark; a first apply's restore review names no file as
// changed outside the program and takes the focus; a look taken over is no change.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, homeSnapshot as snapshot } from "./harness";
import { page } from "./page";

class BashHome extends TempHome {
  env(): NodeJS.ProcessEnv {
    return { ...super.env(), SHELL: "/usr/bin/bash" };
  }
}


/** A session on a fresh home, ended after the block. */
function withSession(name: string, home: TempHome): { session: Session } {
  const holder = {} as { session: Session };
  beforeAll(async () => {
    holder.session = await Session.start(name, home);
    await holder.session.driver.manage().window().setRect({ width: 1280, height: 800 });
    await page(() => holder.session).started();
  });
  afterAll(async () => {
    expect(await endSession(holder.session, home)).toEqual([true, true]);
  });
  return holder;
}

function helpers(s: { session: Session }) {
  const p = page(() => s.session);
  const marks = () =>
    s.session.driver.executeScript<{ dots: string[]; undo: boolean; redo: boolean }>(
      `return {
         dots: [...new Set([...document.querySelectorAll("#canvas-screen .zw-step-dirty")].map((e) => e.closest("[data-step]")?.dataset.step))],
         undo: !document.querySelector("[data-testid=btn-undo]").disabled,
         redo: !document.querySelector("[data-testid=btn-redo]").disabled,
       };`,
    );
  /** The bottom bar's summary once it says `wanted` (the sync state is read a moment after a change). */
  const summary = (wanted: string) => p.waitText("[data-testid=bottom-summary]", (t) => t === wanted).catch(() => p.find("[data-testid=bottom-summary]").getAttribute("textContent"));
  const view = () => s.session.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
  async function apply(): Promise<void> {
    await p.click("#btn-apply-top");
    await p.waitFor("[data-testid=apply-now]:not([disabled])");
    await p.click("[data-testid=apply-now]");
    await s.session.driver.wait(() => p.script<boolean>("return !document.querySelector('[data-testid=apply-dialog]')"), 120_000, "the apply did not end");
    await p.waitText("#terminal-badge", (t) => t === "Entwurf gespeichert");
  }
  /** Runs a step and waits until the draft read after it is drawn. */
  async function step(button: "btn-undo" | "btn-redo"): Promise<void> {
    await p.click(`[data-testid=${button}]`);
    await p.waitText("#terminal-badge", (t) => t === "Entwurf gespeichert");
  }
  return { p, marks, summary, view, apply, step };
}

describe("one undo right after an apply", () => {
  const home = new BashHome();
  home.write(".config/kitty/kitty.conf", "font_family DejaVu Sans Mono\n");
  const s = withSession("undo-after-apply", home);
  const { p, marks, summary, view, apply, step } = helpers(s);
  let applied = new Map<string, string>();

  it("applies one design, opens another, changes one colour and applies it", async () => {
    await p.openPresetCard("gruv-amber");
    await apply();
    await p.backToGallery();
    await p.openPresetCard("nordic-ember");
    await p.click(".zw-stepbar [data-step=background]");
    await p.click("[data-setting-id='window.background'] button.zw-color-swatch[title='#1e1e2e']");
    await p.waitText("[data-testid=bottom-summary]", (t) => t !== "");
    await apply();
    expect(await summary("Keine Änderungen")).toBe("Keine Änderungen");
    expect(await marks()).toEqual({ dots: [], undo: true, redo: false });
    applied = snapshot(home.home);
  });

  it("takes back the one colour: one area marked, no other value from the design before, no file written", async () => {
    await step("btn-undo");
    expect(await summary("1 Bereich geändert")).toBe("1 Bereich geändert");
    expect(await marks()).toEqual({ dots: ["background"], undo: false, redo: true });
    const v = await view();
    expect([v.draft_bg, v.live_bg]).toEqual(["#11141a", "#1e1e2e"]);
    // Nothing of the design applied before comes back: the drafted prompt and boxes are this design's.
    expect([v.draft_separator === "powerline_arrow", JSON.stringify(v.draft_group_colors).includes("#fabd2f")]).toEqual([false, false]);
    expect(snapshot(home.home)).toEqual(applied);
  });

  it("redoes it: no mark, nothing left to apply", async () => {
    await step("btn-redo");
    expect(await summary("Keine Änderungen")).toBe("Keine Änderungen");
    expect(await marks()).toEqual({ dots: [], undo: true, redo: false });
    const diff = await s.session.value<{ has_changes: boolean }>("v2_preview_draft_diff", { terminalId: "kitty", applyAll: false });
    expect(diff.has_changes).toBe(false);
    expect((await view()).draft_dirty).toBe(false);
    expect(snapshot(home.home)).toEqual(applied);
  });

  it("does the same by keyboard", async () => {
    await s.session.driver.executeScript("document.activeElement?.blur()");
    const ctrl = (key: string) => s.session.driver.actions().keyDown("\uE009").sendKeys(key).keyUp("\uE009").perform();
    await ctrl("z");
    await p.waitText("#terminal-badge", (t) => t === "Entwurf gespeichert");
    expect(await summary("1 Bereich geändert")).toBe("1 Bereich geändert");
    expect((await marks()).dots).toEqual(["background"]);
    await ctrl("y");
    await p.waitText("#terminal-badge", (t) => t === "Entwurf gespeichert");
    expect(await summary("Keine Änderungen")).toBe("Keine Änderungen");
  });
});

describe("every preset applied without an edit", () => {
  const home = new BashHome();
  home.write(".config/kitty/kitty.conf", "font_family DejaVu Sans Mono\n");
  const s = withSession("presets-clean", home);
  const { p, summary, view, apply } = helpers(s);

  it("leaves no mark and no unsaved draft", async () => {
    const catalogue = await s.session.value<{ presets: Array<{ id: string }> }>("v2_get_catalog");
    expect(catalogue.presets.length).toBeGreaterThanOrEqual(9);
    const marked: string[] = [];
    for (const preset of catalogue.presets) {
      await p.openPresetCard(preset.id);
      await apply();
      const text = await summary("Keine Änderungen");
      if (text !== "Keine Änderungen" || (await view()).draft_dirty !== false) marked.push(`${preset.id}: ${text}`);
      await p.backToGallery();
    }
    expect(marked).toEqual([]);
  });
});

describe("a first apply's restore review", () => {
  const home = new BashHome();
  home.write(".config/kitty/kitty.conf", "font_family DejaVu Sans Mono\n");
  const s = withSession("review-first-apply", home);
  const { p, apply } = helpers(s);

  it("names no file as changed outside, each area once, and takes the focus", async () => {
    await p.openPresetCard("nordic-ember");
    await apply();
    await p.fromMoreMenu("Wiederherstellungspunkte & Ursprungszustand");
    await p.clickButton("[data-testid=backup-ist]", "Prüfen & wiederherstellen");
    const panel = await p.find("[data-testid=backup-confirm-panel] [data-testid=backup-preview]");
    const text = await panel.getAttribute("textContent");
    expect(text).not.toContain("außerhalb von Zarnwick");
    const affected = /Betroffen: ([^.]*?)(?:Vor dem|$)/.exec(text ?? "")?.[1]?.split(", ").map((n) => n.trim()) ?? [];
    expect(affected.length).toBeGreaterThan(0);
    expect(new Set(affected).size).toBe(affected.length);
    expect(await p.script<string | null>("return document.activeElement?.dataset?.testid ?? null")).toBe("backup-confirm-panel");
  });
});

describe("a look taken over", () => {
  const home = new BashHome();
  home.write(".config/kitty/kitty.conf", "font_family DejaVu Sans Mono\nbackground #101820\n");
  home.write(".config/fastfetch/config.jsonc", '{"modules": ["os"]}\n');
  const s = withSession("take-over", home);
  const { p, marks, summary, view, apply } = helpers(s);

  it("is no change at once, also after an apply, and lists what the terminal runs", async () => {
    await p.click("#gallery-take-look");
    await p.waitFor("#bottom-bar");
    expect(await summary("Keine Änderungen")).toBe("Keine Änderungen");
    expect((await marks()).dots).toEqual([]);
    expect((await view()).draft_dirty).toBe(false);
    await p.backToGallery();
    await p.openPresetCard("nordic-ember");
    await apply();
    await p.backToGallery();
    await p.click("#gallery-take-look");
    await p.waitText("#canvas-screen [data-testid=bottom-summary]", (t) => t !== "");
    expect(await summary("Keine Änderungen")).toBe("Keine Änderungen");
    const v = await view();
    // The terminal runs its own fetch file now, not the user's one-module list.
    expect(v.draft_sysinfo_modules).toEqual(v.live_sysinfo_modules);
    expect(v.draft_sysinfo_modules).not.toEqual(["os"]);
  });
});
