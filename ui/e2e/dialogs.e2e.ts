// The palette and the status and tools dialogs in the real window: Debian's kitty and foot are
// the installed terminals, the stand-ins stand for what Debian lacks, and the package tools are
// the machine's own (apt, dpkg, no pkexec), so nothing is ever installed.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { PNG } from "pngjs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { commandText } from "../src/dialogs/tools/rules";
import { Session, TempHome, endSession, ownKittyConf, pixel } from "./harness";
import { messageOf, page } from "./page";

const here = dirname(fileURLToPath(import.meta.url));
const fakes = resolve(here, "../../tests/fakes/bin");
const version = JSON.parse(readFileSync(resolve(here, "../package.json"), "utf8")).version as string;
// The package tools stay the machine's: the plan is apt's own and no stand-in installs anything.
const MACHINE_TOOLS = new Set(["apt-get", "dpkg-query", "pkexec", "rpm", "dnf", "pacman"]);
const NEWER = "9.0.0";

/** A HOME whose PATH has the stand-ins but the machine's package tools, and extra variables. */
class DialogHome extends TempHome {
  readonly bin = join(this.root, "bin");

  constructor(private readonly extra: (home: DialogHome) => NodeJS.ProcessEnv = () => ({})) {
    super();
    mkdirSync(this.bin);
    // Each stand-in through a one-line starter, so it still finds its own folder's files.
    for (const name of readdirSync(fakes)) {
      if (name.startsWith(".") || MACHINE_TOOLS.has(name)) continue;
      writeFileSync(join(this.bin, name), `#!/bin/sh\nexec '${join(fakes, name)}' "$@"\n`, { mode: 0o755 });
    }
    this.write(".config/kitty/kitty.conf", ownKittyConf());
  }

  env(): NodeJS.ProcessEnv {
    const system = (process.env.PATH ?? "/usr/bin:/bin").split(":").filter((dir) => resolve(dir) !== fakes);
    return { ...super.env(), PATH: [this.bin, ...system].join(":"), ...this.extra(this) };
  }
}

/** A release list on disk with one release newer than the program. */
function manifest(home: TempHome): string {
  const release = {
    version: NEWER,
    channel: "stable",
    release_date: "2027-01-01",
    title: "Neu",
    changelog: "notes",
    download_url: "https://example.invalid/9.0.0",
  };
  return home.write("updates/manifest.json", JSON.stringify({ schema_version: 1, releases: [release] }));
}

/** A file with the AppImage marks (ELF head, "AI", type 2) in the HOME's application folder. */
function appImage(home: TempHome): string {
  const head = Buffer.alloc(64);
  head.set([0x7f, 0x45, 0x4c, 0x46, 2, 1, 1, 0, 0x41, 0x49, 0x02]);
  return home.write("Applications/Zarnwick.AppImage", head);
}

const dpkgVersion = (name: string) => {
  const run = spawnSync("dpkg-query", ["-W", "-f=${Version}", "--", name], { encoding: "utf8" });
  return run.status === 0 ? run.stdout : null;
};
/** "1:0.26.5-5+deb12u1" → "0.26.5". */
const upstreamVersion = (full: string | null) => full?.replace(/^\d+:/, "").replace(/-[^-]*$/, "") ?? null;
const dpkgInstalled = (name: string) =>
  spawnSync("dpkg-query", ["-W", "-f=${Status}", "--", name], { encoding: "utf8" }).stdout.includes("install ok installed");
const onPath = (name: string) => spawnSync("sh", ["-c", `command -v ${name}`]).status === 0;

/** The sum of a pixel's colour channels. */
const brightness = (png: PNG, x: number, y: number) => pixel(png, x, y).slice(0, 3).reduce((a, b) => a + b, 0);

describe("palette, status and tools dialogs", () => {
  let target = "";
  const home = new DialogHome((h) => ({ MRV_UPDATE_MANIFEST_PATH: join(h.home, "updates/manifest.json"), APPIMAGE: target }));
  let session: Session;
  const p = page(() => session);

  beforeAll(async () => {
    manifest(home);
    target = appImage(home);
    session = await Session.start("dialogs", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("opens the palette with Ctrl+K on the gallery, the focus in its field", async () => {
    // A control of the gallery holds the focus, so its return can be seen.
    await p.script(`const b = document.createElement("button"); b.dataset.testid = "opener"; b.textContent = "opener";
                    document.getElementById("gallery-screen").append(b); b.focus();`);
    const pageCorner = await session.screenshot("page");
    await p.ctrlK();
    await p.waitFor("[data-testid=command-palette]");
    expect(await p.activeTestId()).toBe("palette-query");
    const shot = await session.screenshot("palette.de");
    expect(brightness(shot, 3, 3)).toBeLessThan(brightness(pageCorner, 3, 3));
    await p.escape();
    await p.waitGone("[data-testid=command-palette]");
    expect(await p.activeTestId()).toBe("opener");
  });

  it("\"status\" opens the status dialog with the real facts; Escape closes it and the focus is back", async () => {
    await p.fromPalette("status", "status");
    await p.waitFor("[data-testid=status-row-app-version]");
    expect(await p.row("app-version")).toBe(version);
    const terminals = (await p.row("installed-terminals")).split(", ");
    expect(terminals).toEqual(expect.arrayContaining([expect.stringMatching(/kitty/i), expect.stringMatching(/foot/i)]));
    expect(await p.row("starship")).toBe("installiert (1.17.1)");
    expect(await p.find("[data-testid=status-export-privacy-hint]").getText()).toMatch(/^Die Diagnose enthält Systemdaten/);
    await session.screenshot("status.de");
    await p.escape();
    await p.waitGone("[data-testid=status-dialog]");
    expect(await p.activeTestId()).toBe("opener");
  });

  it("offers \"Update planen\" for the newer release in the local list", async () => {
    await p.fromPalette("status", "status");
    await p.clickButton("[data-testid=status-dialog]", "Nach Updates suchen");
    expect(await p.waitText("[data-testid=status-update-message]", (t) => t !== "")).toBe(`Update verfügbar: ${NEWER}`);
    expect(await p.hasButton("[data-testid=status-dialog]", "Update planen")).toBe(true);
  });

  it("names the AppImage the update would replace", async () => {
    // The test build carries a throw-away update key, so the plan gets as far as the AppImage.
    const plan = await session.call("plan_update_install_cmd", { version: NEWER });
    expect(plan.error).toBeUndefined();
    await p.clickButton("[data-testid=status-dialog]", "Update planen");
    const panel = await p.waitText("[data-testid=update-confirm-panel]", (t) => t !== "");
    expect(panel).toContain(`Update installieren (${NEWER})`);
    expect(panel).toContain(target);
    await p.clickButton("[data-testid=update-confirm-panel]", "Abbrechen");
  });

  it("exports diagnostics whose file holds \"~\" and not the home folder", async () => {
    await p.clickButton("[data-testid=status-dialog]", "Diagnose exportieren");
    const toast = await p.waitText("#toast", (t) => t.startsWith("Diagnose exportiert"));
    const shown = toast.replace(/^Diagnose exportiert: /, "");
    const path = shown.startsWith("~/") ? join(home.home, shown.slice(2)) : shown;
    expect(existsSync(path)).toBe(true);
    const text = readFileSync(path, "utf8");
    expect(text).toContain("~");
    expect(text).not.toContain(home.home);
  });

  it("gives kitty.conf back byte for byte with \"Nur Zarnwick-Zeilen entfernen\" after an apply", async () => {
    const kittyConf = join(home.config, "kitty/kitty.conf");
    const before = readFileSync(kittyConf);
    expect((await session.call("v2_save_draft_colors", { terminalId: "kitty", bgHex: "#203040", fgHex: "#e0d0c0" })).ok).toBe(true);
    const applied = await session.call("v2_apply_draft", { terminalId: "kitty" });
    expect(applied.error).toBeUndefined();
    expect(readFileSync(kittyConf).equals(before)).toBe(false);

    await p.clickButton("[data-testid=status-dialog]", "Zarnwick bereinigen …");
    const panel = await p.waitText("[data-testid=cleanup-confirm-panel]", (t) => t.includes("Gefunden:"));
    expect(panel).toMatch(/Gefunden: [1-9]\d* verwaltete Datei\(en\)/);
    await p.clickButton("[data-testid=cleanup-confirm-panel]", "Nur Zarnwick-Zeilen entfernen");
    await p.waitText("#toast", (t) => t === "Zarnwick-Zeilen sauber entfernt");
    await p.waitGone("[data-testid=cleanup-confirm-panel]");
    expect(readFileSync(kittyConf).equals(before)).toBe(true);
    await p.escape();
    await p.waitGone("[data-testid=status-dialog]");
  });

  it("shows kitty with its dpkg version and apt's own plan, and refuses without pkexec", { timeout: 240_000 }, async (context) => {
    // The program reports kitty's own version, Debian's package version without its revision.
    // Its version probe has a time limit a busy machine can exceed, and the scan is kept for 30 s:
    // then the dialog is opened anew once that time is over.
    const wanted = upstreamVersion(dpkgVersion("kitty"));
    let badge = "";
    for (let attempt = 0; attempt < 3 && badge !== wanted; ++attempt) {
      if (attempt > 0) {
        await p.escape();
        await p.waitGone("[data-testid=tools-dialog]");
        await new Promise((r) => setTimeout(r, 31_000));
      }
      await p.fromPalette("tools", "tools");
      badge = await p.waitText("[data-testid=tool-kitty] .zw-badge", (t) => t !== "");
    }
    expect(badge).toBe(wanted);
    await session.screenshot("tools.de");

    // The first item apt could install: its card's button leads to apt's plan.
    const candidates = await session.value<Array<Record<string, unknown>>>("get_software_catalog_cmd");
    const item = candidates.find((c) => c.installed !== true && c.installable_1click === true && typeof c.package_name === "string");
    if (!item) return context.skip();
    const pkg = String(item.package_name);
    const plan = await session.value("plan_package_installation", { packages: [pkg] });
    expect(commandText(plan)).toContain(pkg);
    await p.clickButton(`[data-testid=tool-${String(item.id)}]`, "Installieren");
    expect(await p.waitText("[data-testid=tools-confirm-command]", (t) => t !== "")).toBe(`Befehl: ${commandText(plan)}`);

    // Never run a real installation: only a machine without pkexec goes on.
    if (onPath("pkexec")) return context.skip();
    await p.clickButton("[data-testid=tools-confirm-panel]", "Jetzt installieren");
    // The page's call has answered once its error shows; the same call again gives the text.
    await p.waitFor(".zw-error-toast");
    const refused = await session.call("install_package_confirmed", { name: pkg });
    expect(refused.ok).toBe(false);
    expect(await p.errorShown(messageOf(refused.error))).toBe(messageOf(refused.error));
    expect(await p.present("[data-testid=tools-confirm-panel]")).toBe(true);
    expect(dpkgInstalled(pkg)).toBe(false);
    await p.escape();
    await p.waitGone("[data-testid=tools-dialog]");
  });

  it("draws the palette and both dialogs in English too", async () => {
    await p.script(`localStorage.setItem("zarnwick.language", "en"); delete document.documentElement.dataset.zwStartup;`);
    await session.driver.navigate().refresh();
    await session.pageLoaded();
    await p.started();
    const pageCorner = await session.screenshot("page.en");
    await p.ctrlK();
    await p.waitFor("[data-testid=command-palette]");
    await session.screenshot("palette.en");
    await p.escape();
    await p.waitGone("[data-testid=command-palette]");

    await p.fromPalette("status", "status");
    await p.waitFor("[data-testid=status-row-app-version]");
    expect(await p.row("starship")).toBe("installed (1.17.1)");
    const status = await session.screenshot("status.en");
    expect(brightness(status, 3, 3)).toBeLessThan(brightness(pageCorner, 3, 3));
    await p.escape();
    await p.waitGone("[data-testid=status-dialog]");

    await p.fromPalette("tools", "tools");
    await p.waitFor("[data-testid=tool-kitty]");
    expect(await p.find("[data-testid=tools-dialog] [role=tablist]").getAttribute("aria-label")).toBe("Tool categories");
    const tools = await session.screenshot("tools.en");
    expect(brightness(tools, 3, 3)).toBeLessThan(brightness(pageCorner, 3, 3));
    await p.escape();
  });
});

describe("the update check offline", () => {
  const home = new DialogHome(() => ({ MRV_UPDATE_SIMULATE_OFFLINE: "1" }));
  let session: Session;
  const p = page(() => session);

  beforeAll(async () => {
    session = await Session.start("dialogs-offline", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("gives the offline text and no \"Update planen\"", async () => {
    const check = await session.value<{ is_offline: boolean; status_message: string }>("check_for_updates_cmd");
    expect(check.is_offline).toBe(true);
    await p.fromPalette("status", "status");
    await p.clickButton("[data-testid=status-dialog]", "Nach Updates suchen");
    expect(await p.waitText("[data-testid=status-update-message]", (t) => t !== "")).toBe(check.status_message);
    expect(check.status_message).toMatch(/^Offline-Modus/);
    expect(await p.hasButton("[data-testid=status-dialog]", "Update planen")).toBe(false);
  });
});

describe("an update plan without an AppImage", () => {
  const home = new DialogHome((h) => ({ MRV_UPDATE_MANIFEST_PATH: join(h.home, "updates/manifest.json"), APPIMAGE: "" }));
  let session: Session;
  const p = page(() => session);

  beforeAll(async () => {
    manifest(home);
    session = await Session.start("dialogs-no-appimage", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("shows the AppImage refusal in the error strip and no update panel, the dialog left open", async () => {
    // The page shows a validation failure's own text, without the kind's prefix.
    const refusal = "Zarnwick läuft nicht als AppImage: Bitte lade die neue Version von Hand herunter";
    const plan = await session.call("plan_update_install_cmd", { version: NEWER });
    expect(plan.error).toEqual({ kind: "validation_failed", message: `Prüfung fehlgeschlagen: ${refusal}` });
    await p.fromPalette("status", "status");
    await p.clickButton("[data-testid=status-dialog]", "Nach Updates suchen");
    await p.clickButton("[data-testid=status-dialog]", "Update planen");
    expect(await p.errorShown(refusal)).toBe(refusal);
    expect(await p.present("[data-testid=update-confirm-panel]")).toBe(false);
    expect(await p.present("[data-testid=status-dialog]")).toBe(true);
  });
});
