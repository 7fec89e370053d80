// Apply from the bottom bar in the real window over Debian's kitty example and start file: the
// dialog lists the files, the apply adds only kitty's include line, restoring the original state
// gives both files back, and an apply killed at its first rename is resolved after a restart.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, isRunning, waitFor } from "./harness";
import { page } from "./page";

const KITTY_EXAMPLE = "/usr/share/doc/kitty/examples/kitty.conf";
const SKEL_BASHRC = "/etc/skel/.bashrc";

interface Preset {
  id: string;
  name: string;
}

/** A HOME with Debian's kitty example as kitty.conf and Debian's .bashrc. */
class BashHome extends TempHome {
  env(): NodeJS.ProcessEnv {
    // The apply writes the block of the user's own shell.
    return { ...super.env(), SHELL: "/usr/bin/bash" };
  }
}

function debianHome(): { home: TempHome; kittyConf: string; bashrc: string } {
  const home = new BashHome();
  const kittyConf = home.write(".config/kitty/kitty.conf", readFileSync(KITTY_EXAMPLE));
  const bashrc = home.write(".bashrc", readFileSync(SKEL_BASHRC));
  return { home, kittyConf, bashrc };
}

/** Opens the catalogue's first preset on the canvas by a double click on its gallery card. */
async function openPreset(p: ReturnType<typeof page>, session: Session): Promise<Preset> {
  const catalogue = await session.value<{ presets: Preset[] }>("v2_get_catalog");
  const preset = catalogue.presets[0];
  expect(preset).toBeDefined();
  await p.openPresetCard(preset.id);
  return preset;
}

/** Opens the system hub with the canvas header's toggle. */
async function showHub(p: ReturnType<typeof page>): Promise<void> {
  await p.click("#canvas-screen:not(.hidden) #btn-system-hub");
  await p.waitFor("[data-testid=system-hub]");
}

/** Opens the apply dialog from the bottom bar and returns the paths its diff lists. */
async function openApplyDialog(p: ReturnType<typeof page>, session: Session): Promise<string[]> {
  await p.click("#btn-apply-top");
  await p.waitFor("[data-testid=apply-file]");
  return session.driver.executeScript<string[]>(
    `return [...document.querySelectorAll("[data-testid=apply-file]")].map((f) => f.dataset.path);`,
  );
}

/** Every task of the process is traced: the attach is complete. */
function traced(pid: number): boolean {
  try {
    return readdirSync(`/proc/${pid}/task`).every((task) =>
      /^TracerPid:\s*[1-9]/m.test(readFileSync(`/proc/${pid}/task/${task}/status`, "utf8")),
    );
  } catch {
    return false;
  }
}

/** strace attached to every thread of the program, with the given options. */
async function attachStrace(pid: number, options: string[]): Promise<ChildProcess> {
  const tracer = spawn("strace", ["-f", "-qq", ...options, "-p", String(pid)], { stdio: "ignore" });
  expect(await waitFor(() => traced(pid), 10_000)).toBe(true);
  return tracer;
}

async function detach(tracer: ChildProcess): Promise<void> {
  const ended = new Promise((r) => tracer.once("exit", r));
  tracer.kill("SIGTERM");
  await ended;
}

/**
 * Which rename call of its thread put the first of `targets` in place, read from a trace of
 * one apply: the kill point of the crash test below, found on the same fresh set-up.
 */
function firstTargetRename(trace: string, targets: string[]): number {
  const seen = new Map<string, number>();
  for (const line of trace.split("\n")) {
    const call = /^(\d+)\s+rename\("[^"]*", "([^"]*)"\)/.exec(line);
    if (!call) continue;
    const count = (seen.get(call[1]) ?? 0) + 1;
    seen.set(call[1], count);
    if (targets.includes(call[2])) return count;
  }
  return 0;
}

/** Set by the first apply: the rename of its thread that puts the first user file in place. */
let killAtRename = 0;

describe("apply and restore from the bottom bar", () => {
  const { home, kittyConf, bashrc } = debianHome();
  let session: Session;
  const p = page(() => session);
  const kittyBefore = readFileSync(KITTY_EXAMPLE);
  const bashrcBefore = readFileSync(SKEL_BASHRC);
  let listed: string[] = [];

  beforeAll(async () => {
    session = await Session.start("apply", home);
    await p.started();
    await openPreset(p, session);
    await p.waitFor("#bottom-bar");
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("Apply lists the changed files with their count", async () => {
    const files = await openApplyDialog(p, session);
    listed = files;
    // kitty.conf itself gets only its include line; the diff shows the files with the look.
    expect(files).toEqual(expect.arrayContaining([join(dirname(kittyConf), "zarnwick.conf"), bashrc]));
    expect(new Set(files).size).toBe(files.length);
    const count = await p.find("[data-testid=apply-file-count]").getText();
    expect(count).toBe(files.length === 1 ? "1 Datei wird geändert" : `${files.length} Dateien werden geändert`);
    expect(await p.find(".zw-modal-title").getText()).toBe("Entwurf auf Kitty anwenden?");
    await session.screenshot("apply-dialog.de");
  });

  it("\"Jetzt anwenden\" writes kitty.conf differing from Debian's only by the include line", async () => {
    const trace = join(home.root, "apply.strace");
    const tracer = await attachStrace(session.pid, ["-o", trace, "-e", "trace=rename"]);
    await p.click("[data-testid=apply-now]");
    // Every thread and child stopped at each of its calls: the traced apply is many times slower.
    await p.waitText("#toast", (t) => t.startsWith("Angewendet"), 90_000);
    await p.waitGone("[data-testid=apply-dialog]");
    await detach(tracer);
    killAtRename = firstTargetRename(readFileSync(trace, "utf8"), [...listed, kittyConf]);
    expect(killAtRename).toBeGreaterThan(0);
    const before = kittyBefore.toString("utf8").split("\n");
    const after = readFileSync(kittyConf, "utf8").split("\n");
    expect(after.length - before.length).toBe(1);
    const at = after.findIndex((line, i) => line !== before[i]);
    expect(after[at]).toMatch(/^include /);
    expect([...after.slice(0, at), ...after.slice(at + 1)]).toEqual(before);
    await p.waitText("[data-testid=bottom-summary]", (t) => t === "Keine Änderungen", 5_000);
  });

  it("\"Ursprungszustand wiederherstellen\" from the gallery's safety bar gives both files back byte for byte", async () => {
    expect(readFileSync(bashrc).equals(bashrcBefore)).toBe(false);
    // "Mehr" asks the same confirmation; cancelled there, it is confirmed from the gallery.
    await p.fromMoreMenu("Ursprungszustand wiederherstellen");
    await p.waitFor("[data-testid=apply-restore-now]");
    expect(await p.find(".zw-modal-title").getText()).toBe("Ursprungszustand für Kitty wiederherstellen?");
    await p.clickButton("[data-testid=apply-dialog]", "Abbrechen");
    await p.waitGone("[data-testid=apply-dialog]");
    await p.backToGallery();
    await p.click("#gallery-restore");
    await p.waitFor("[data-testid=apply-restore-now]");
    expect(await p.find(".zw-modal-title").getText()).toBe("Ursprungszustand für Kitty wiederherstellen?");
    await p.click("[data-testid=apply-restore-now]");
    await p.waitText("#toast", (t) => t.startsWith("Ursprungszustand wiederhergestellt ("));
    await p.waitGone("[data-testid=apply-dialog]");
    expect(readFileSync(kittyConf).equals(kittyBefore)).toBe(true);
    expect(readFileSync(bashrc).equals(bashrcBefore)).toBe(true);
  });

  it("draws the system hub and the apply dialog in both languages", async () => {
    // Back from the gallery to the draft it left, then the header's hub toggle.
    await p.click("#gallery-back");
    await p.waitFor("#canvas-screen:not(.hidden)");
    await showHub(p);
    await session.screenshot("system-hub.de");
    await p.click("[data-testid=hub-back]");
    await p.waitGone("[data-testid=system-hub]");
    await session.driver.executeScript(`localStorage.setItem("zarnwick.language", "en");`);
    await p.reload();
    await openPreset(p, session);
    await openApplyDialog(p, session);
    expect(await p.find(".zw-modal-title").getText()).toBe("Apply the draft to Kitty?");
    await session.screenshot("apply-dialog.en");
    await p.escape();
    await p.waitGone("[data-testid=apply-dialog]");
    await showHub(p);
    expect(await p.find("[data-testid=system-hub] h2").getText()).toBe("System & protection");
    await session.screenshot("system-hub.en");
  });
});

const contentOf = (path: string) => (existsSync(path) ? readFileSync(path, "utf8") : null);

describe("an apply killed at its first rename", () => {
  const { home, kittyConf } = debianHome();
  let session: Session;
  let tracer: ChildProcess | undefined;
  const p = page(() => session);
  let files: string[] = [];
  let old: Array<string | null> = [];

  beforeAll(async () => {
    session = await Session.start("apply-crash", home);
    await p.started();
    await openPreset(p, session);
    await p.waitFor("#bottom-bar");
  });

  afterAll(async () => {
    tracer?.kill("SIGKILL");
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("is killed with SIGKILL before the first file is put in place", async () => {
    files = [...(await openApplyDialog(p, session)), kittyConf];
    old = files.map(contentOf);
    expect(killAtRename).toBeGreaterThan(0);
    tracer = await attachStrace(session.pid, ["-o", "/dev/null", "-e", "trace=rename", "-e", `inject=rename:signal=KILL:when=${killAtRename}`]);
    await p.click("[data-testid=apply-now]");
    expect(await waitFor(() => !isRunning(session.pid), 60_000)).toBe(true);
    expect(files.map(contentOf)).toEqual(old);
    const journal = join(home.data, "zarnwick/journal");
    expect(readdirSync(journal).filter((f) => f.endsWith(".json")).length).toBeGreaterThan(0);
    expect(await session.stop()).toBe(true);
  });

  it("after a restart the recovery banner shows; resolved, every file is wholly old or wholly new", async () => {
    // The killed session's driver, should the test before have failed before ending it.
    await session?.stop();
    session = await Session.start("apply-crash-restart", home);
    await p.started();
    await p.waitText("[data-testid=recovery-banner] span", (t) => t.startsWith("Ein früherer Vorgang wurde unterbrochen."));
    await session.screenshot("apply-crash-banner.de");
    await p.clickButton("[data-testid=recovery-banner]", "Jetzt klären");
    await p.waitFor("[data-testid=backup-recovery]");
    const entry = "[data-testid=backup-recovery] [data-transaction-id]";
    if (await p.hasButton(entry, "Stand davor zurückholen")) await p.clickButton(entry, "Stand davor zurückholen");
    else await p.clickButton(entry, "Änderung abschließen");
    await p.waitGone("[data-testid=backup-recovery]");
    await p.escape();
    await p.waitGone("[data-testid=backup-dialog]");
    const resolved = files.map(contentOf);

    // The same apply run to its end gives the new state of every file.
    const applied = await session.call("v2_apply_draft", { terminalId: "kitty", applyAll: false });
    expect(applied.error).toBeUndefined();
    const fresh = files.map(contentOf);
    files.forEach((file, i) => expect([file, resolved[i] === old[i] || resolved[i] === fresh[i]]).toEqual([file, true]));
    expect(fresh).not.toEqual(old);
    expect((await session.value<{ candidates: unknown[] }>("scan_interrupted_transactions_cmd")).candidates).toEqual([]);
  });
});
