// A new user's first round in the real window, in both languages, over Debian's kitty example
// and start file: a preset opened by keyboard, the restore before anything was captured, the
// apply dialog's long diffs, the state after the apply and after the restore, and the light
// presets' names in the header.
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession } from "./harness";
import { page } from "./page";

const TEXTS = {
  de: {
    restoreEntry: "Ursprungszustand wiederherstellen",
    notCaptured: "Es wurde noch kein Ursprungszustand erfasst: Es gibt nichts wiederherzustellen.",
    noChanges: "Keine Änderungen",
    applied: "Angewendet",
    restored: (count: number) => `Ursprungszustand wiederhergestellt (${count} ${count === 1 ? "Datei" : "Dateien"}).`,
  },
  en: {
    restoreEntry: "Restore original state",
    notCaptured: "No original state has been captured yet: there is nothing to restore.",
    noChanges: "No changes",
    applied: "Applied",
    restored: (count: number) => `Original state restored (${count} ${count === 1 ? "file" : "files"}).`,
  },
} as const;

class BashHome extends TempHome {
  env(): NodeJS.ProcessEnv {
    return { ...super.env(), SHELL: "/usr/bin/bash" };
  }
}

describe.each(["de", "en"] as const)("a new user's first round in %s", (language) => {
  const text = TEXTS[language];
  const home = new BashHome();
  home.write(".config/kitty/kitty.conf", readFileSync("/usr/share/doc/kitty/examples/kitty.conf"));
  home.write(".bashrc", readFileSync("/etc/skel/.bashrc"));
  let session: Session;
  const p = page(() => session);
  const canvas = "#canvas-screen:not(.hidden)";

  beforeAll(async () => {
    session = await Session.start(`newUser-${language}`, home);
    await p.startedIn(language);
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  /** Each case starts on the canvas with no dialog open, whatever the one before left. */
  async function settle(): Promise<void> {
    if (await p.present("[data-testid=apply-dialog]")) {
      await p.escape();
      await p.waitGone("[data-testid=apply-dialog]");
    }
    if (await p.present("#gallery-screen:not(.hidden) #gallery-back")) await p.click("#gallery-back");
    await p.waitFor(`${canvas} #btn-more-menu`);
  }

  it("a preset opened with Enter puts the focus on the canvas's first step", async () => {
    const card = await p.waitFor("#gallery-screen:not(.hidden) #gallery-grid [data-preset-id=nordic-ember]");
    await p.script("arguments[0].focus()", card);
    await card.sendKeys("\uE007");
    await p.waitFor(`${canvas} .zw-stepbar [data-step]`);
    await session.driver.wait(
      () => p.script<boolean>("return document.activeElement !== document.body"),
      5_000,
      "the focus stayed on the body",
    );
    expect(
      await p.script<string | null>(
        "const a = document.activeElement; return a.closest('#canvas-screen .zw-stepbar') ? a.dataset.step : a.tagName + ' ' + a.className",
      ),
    ).toBe("background");
  });

  it("restoring before anything was captured says so and offers nothing to restore", async () => {
    await settle();
    await p.fromMoreMenu(text.restoreEntry);
    await p.waitFor("[data-testid=apply-restore-now]");
    await session.driver.wait(
      () => p.script<boolean>("return !document.querySelector('[data-testid=apply-diff]')?.textContent.endsWith('…')"),
      20_000,
    );
    const shown = await p.script<{ text: string; error: boolean; restorable: boolean }>(
      `return {
         text: document.querySelector("[data-testid=apply-diff]").textContent,
         error: !!document.querySelector(".zw-error-toast"),
         restorable: !document.querySelector("[data-testid=apply-restore-now]").disabled,
       };`,
    );
    expect(shown).toEqual({ text: text.notCaptured, error: false, restorable: false });
  });

  it("every diff the apply dialog cuts offers its remaining lines", async () => {
    await settle();
    await p.click(`${canvas} #btn-apply-top`);
    await p.waitFor("[data-testid=apply-file]");
    // A new file's diff is one hunk "@@ -0,0 +1,N @@" and its N lines.
    const files = await p.script<{ path: string; header: string; shown: number; more: boolean }[]>(
      `return [...document.querySelectorAll("[data-testid=apply-file]")].map((f) => ({
         path: f.dataset.path,
         header: f.querySelector(".zw-diff-line")?.textContent ?? "",
         shown: f.querySelectorAll(".zw-diff-line").length,
         more: !!f.querySelector("[data-testid=apply-file-more]"),
       }));`,
    );
    const newFiles = files.filter((f) => /^@@ -0,0 \+1,\d+ @@/.test(f.header));
    expect(newFiles.map((f) => f.path)).toContain(`${home.config}/kitty/zarnwick.conf`);
    for (const file of newFiles) {
      const whole = Number(/\+1,(\d+)/.exec(file.header)![1]) + 1;
      if (file.shown === whole) continue;
      expect([file.path, file.more]).toEqual([file.path, true]);
      await p.click(`[data-testid=apply-file][data-path="${file.path}"] [data-testid=apply-file-more]`);
      const shown = await p.script<number>(
        `return document.querySelector('[data-testid=apply-file][data-path="${file.path}"]').querySelectorAll(".zw-diff-line").length`,
      );
      expect([file.path, shown]).toEqual([file.path, whole]);
    }
  });

  it("after the apply the draft reads clean and the gallery's button has no dirty mark", async () => {
    await settle();
    await p.click(`${canvas} #btn-apply-top`);
    await p.waitFor("[data-testid=apply-file]");
    await p.click("[data-testid=apply-now]");
    await p.waitText("#toast", (t) => t.startsWith(text.applied), 90_000);
    await p.waitGone("[data-testid=apply-dialog]");
    await p.waitText(`${canvas} .zw-bottom-summary`, (t) => t === text.noChanges);
    const view = await session.value<{ draft_dirty: boolean }>("v2_read_terminal_colors", { terminalId: "kitty" });
    expect(view.draft_dirty).toBe(false);
    await p.backToGallery();
    const back = await p.waitText("#gallery-back", (t) => t !== "");
    expect(back).not.toContain("●");
    await p.click("#gallery-back");
    await p.waitFor(canvas);
  });

  it("the restore's toast counts the files the dialog listed as changed", async () => {
    await settle();
    await p.fromMoreMenu(text.restoreEntry);
    await p.waitFor("[data-testid=apply-file]");
    const listed = await p.script<number>("return document.querySelectorAll('[data-testid=apply-file]').length");
    await p.click("[data-testid=apply-restore-now]");
    expect(await p.waitText("#toast", (t) => t.startsWith(text.restored(listed).slice(0, 12)))).toBe(text.restored(listed));
    await p.waitGone("[data-testid=apply-dialog]");
  });

  it("the header names the light presets in the page's language", async () => {
    await settle();
    const names: Record<string, string> = {};
    for (const preset of ["catppuccin-latte", "solarized-light", "warm-paper"]) {
      await p.backToGallery();
      await p.openPresetCard(preset);
      names[preset] = await p.waitText(`${canvas} [data-testid=header-design-name]`, (t) => t !== "");
    }
    expect(names).toEqual({
      "catppuccin-latte": "Catppuccin Latte",
      "solarized-light": "Solarized Light",
      "warm-paper": "Warm Paper",
    });
  });
});
