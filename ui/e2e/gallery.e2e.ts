// The gallery in the real window over Debian's kitty example and start files: a preset opened
// by double click reaches the draft, design files go through the import zone (within the size
// limit, and a picture refused by the backend), and the handbook opens at its anchor.
import { copyFileSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { MAX_DESIGN_FILE_BYTES } from "../src/gallery/GalleryScreen";
import { Session, TempHome, endSession, waitFor } from "./harness";
import { messageOf, page } from "./page";

interface Preset {
  id: string;
  name: string;
  bg: string;
  fg: string;
}

const INPUT = "[data-testid=import-file-input]";

describe("gallery", () => {
  const home = new TempHome();
  home.write(".config/kitty/kitty.conf", readFileSync("/usr/share/doc/kitty/examples/kitty.conf"));
  home.write(".bashrc", readFileSync("/etc/skel/.bashrc"));
  let session: Session;
  const p = page(() => session);

  const myDesignNames = () =>
    session.driver.executeScript<string[]>(
      `return [...document.querySelectorAll("#my-designs-grid .zw-my-design-head .zw-link")].map((b) => b.textContent);`,
    );

  beforeAll(async () => {
    session = await Session.start("gallery", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("a double click on a preset opens the canvas and the draft holds its colours", async () => {
    await p.waitFor("#gallery-grid [data-preset-id=gruv-amber]");
    await session.screenshot("gallery.de");
    const catalogue = await session.value<{ presets: Preset[] }>("v2_get_catalog");
    const preset = catalogue.presets.find((x) => x.id === "gruv-amber")!;
    await p.openPresetCard(preset.id);
    await p.waitText("[data-testid=zone-panel] h2", (t) => t === "Fünf Schritte");
    await session.screenshot("canvas.de");
    const view = await session.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
    expect([view.draft_bg, view.draft_fg]).toEqual([preset.bg, preset.fg]);
    expect(view.draft_dirty).toBe(true);
  });

  it("every preset opens from the gallery and reaches the canvas with its colours and prompt symbol", async () => {
    const catalogue = await session.value<{ presets: Preset[] }>("v2_get_catalog");
    expect(catalogue.presets).toHaveLength(9);
    for (const preset of catalogue.presets) {
      await p.backToGallery();
      await p.openPresetCard(preset.id);
      await p.waitText("[data-testid=zone-panel] h2", (t) => t === "Fünf Schritte");
      expect(await p.present(".zw-error-toast-text")).toBe(false);
      const view = await session.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
      expect([preset.id, view.draft_bg, view.draft_fg]).toEqual([preset.id, preset.bg, preset.fg]);
      const prompt = view.draft_prompt as { symbol?: string | null } | undefined;
      if (preset.id === "warm-paper" || preset.id === "retro-crt-amber") expect(prompt?.symbol).toBe("$");
    }
  });

  it("an exported design file imported through the import zone appears under Meine Entwürfe", async () => {
    const path = await session.value<string>("v2_export_current_draft_mirv", { name: "Ausflug" });
    expect(existsSync(path)).toBe(true);
    const copy = join(home.root, "ausflug-kopie.mirv");
    copyFileSync(path, copy);
    await p.backToGallery();
    const before = await myDesignNames();
    await p.watchCalls();
    await p.choose(INPUT, copy);
    const toast = await p.waitText("#toast", (t) => t.endsWith("importiert"));
    await session.driver.wait(async () => (await myDesignNames()).length === before.length + 1, 10_000);
    const added = (await myDesignNames()).filter((n) => !before.includes(n));
    expect(added).toHaveLength(1);
    expect(toast).toBe(`„${added[0]}“ importiert`);
    expect(await p.calls()).toContain("v2_import_mirv");
    await session.screenshot("imported.de");
  });

  it("a file one byte over the limit is refused without asking the backend", async () => {
    const big = join(home.root, "zu-gross.mirv");
    writeFileSync(big, Buffer.alloc(MAX_DESIGN_FILE_BYTES + 1, 0x20));
    await p.watchCalls();
    await p.choose(INPUT, big);
    const text = "Die Design-Datei ist zu groß (höchstens 1 MB).";
    expect(await p.errorShown(text)).toBe(text);
    expect(await p.calls()).not.toContain("v2_import_mirv");
  });

  it("a picture named .mirv is refused by the backend and its refusal shown", async () => {
    const picture = join(home.root, "debian-logo.mirv");
    copyFileSync("/usr/share/pixmaps/debian-logo.png", picture);
    const before = await myDesignNames();
    await p.watchCalls();
    await p.choose(INPUT, picture);
    // The refusal on the page first: polling the page by script while it reads the file can
    // hold the read up in the web view.
    const shown = await p.waitText(".zw-error-toast-text", (t) => t !== "");
    expect(await p.calls()).toContain("v2_import_mirv");
    // The same text sent directly gives the backend's refusal the page showed.
    // Read as the page reads it: UTF-8 with replacement characters.
    const content = new TextDecoder().decode(readFileSync(picture));
    const direct = await session.call("v2_import_mirv", { content });
    expect(direct.ok).toBe(false);
    expect(messageOf(direct.error)).toContain(shown);
    expect(await myDesignNames()).toEqual(before);
    await session.screenshot("refused.de");
  });

  it("the handbook button opens the handbook at the design-file anchor", async () => {
    const argv = `${home.env().FAKE_LOG}.xdg-open.argv`;
    await p.click("#gallery-handbook");
    expect(await waitFor(() => existsSync(argv), 10_000)).toBe(true);
    const address = readFileSync(argv, "utf8").trim().split("\n").pop()!;
    expect(address.endsWith("#mirv-format")).toBe(true);
  });

  it("draws the gallery in English", async () => {
    await p.click("#gallery-screen [data-testid=language-toggle]");
    await p.waitText("#gallery-screen .zw-gallery-presets h2", (t) => t === "Presets");
    expect(await p.find("#gallery-take-look").getText()).toBe("Take over current look");
    await session.screenshot("gallery.en");
  });

  it("draws the canvas of a preset opened from the gallery in English", async () => {
    await p.openPresetCard("tokyo-slate");
    await p.waitText("[data-testid=zone-panel] h2", (t) => t === "Five steps");
    expect(await p.find("#canvas-screen #btn-back-gallery").getAttribute("title")).toBe("All presets");
    await session.screenshot("canvas.en");
  });
});
