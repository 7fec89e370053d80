// The backup dialog in the real window after a real kitty apply through the bridge: a restore
// point gives kitty.conf back, the extra copy is a file the program itself accepts, and a new
// original state is only set with its layer warning acknowledged and its copy written. Changes
// killed at chosen journal stores are resolved from the recovery banner.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, renameSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, ownKittyConf, regular, transactionChild } from "./harness";
import { page } from "./page";

/** Every file below a folder with its bytes, by its path inside it. */
function tree(dir: string, prefix = ""): Record<string, string> {
  const found: Record<string, string> = {};
  if (!existsSync(dir)) return found;
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) Object.assign(found, tree(path, `${prefix}${name}/`));
    else found[`${prefix}${name}`] = readFileSync(path).toString("hex");
  }
  return found;
}

/** Clears the name of every stored draft; returns how many it cleared. */
function unnameDrafts(data: string): number {
  let cleared = 0;
  const drafts = join(data, "drafts");
  const files = [join(data, "autosave_draft.json"), ...(existsSync(drafts) ? readdirSync(drafts).filter((f) => f.endsWith(".json")).map((f) => join(drafts, f)) : [])];
  for (const file of files.filter((f) => existsSync(f))) {
    const draft = JSON.parse(readFileSync(file, "utf8"));
    if (typeof draft.name !== "string") continue;
    draft.name = "";
    writeFileSync(file, JSON.stringify(draft));
    ++cleared;
  }
  return cleared;
}

describe("the backup dialog after a kitty apply", () => {
  const home = new TempHome();
  let session: Session;
  const p = page(() => session);
  const kittyConf = join(home.config, "kitty/kitty.conf");
  let before: Buffer;

  beforeAll(async () => {
    home.write(".config/kitty/kitty.conf", ownKittyConf());
    home.write(".bashrc", readFileSync("/etc/skel/.bashrc"));
    before = readFileSync(kittyConf);
    session = await Session.start("backup", home);
    await p.started();
    expect((await session.call("v2_save_draft_colors", { terminalId: "kitty", bgHex: "#203040", fgHex: "#e0d0c0" })).ok).toBe(true);
    // A design without a name: its restore point gets the plain label.
    expect(unnameDrafts(join(home.data, "zarnwick"))).toBeGreaterThan(0);
    const applied = await session.call("v2_apply_draft", { terminalId: "kitty" });
    expect(applied.error).toBeUndefined();
    expect(readFileSync(kittyConf).equals(before)).toBe(false);
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  const openDialog = async (query: string) => {
    await p.fromPalette(query, "backup");
    await p.waitFor("[data-testid=backup-snapshot]");
  };
  const close = async () => {
    await p.escape();
    await p.waitGone("[data-testid=backup-dialog]");
  };

  it("\"Extra 1:1-Kopie sichern\" toasts the path of a file the program's inspection accepts", async () => {
    await openDialog("Wiederherstell");
    await session.screenshot("backup.de");
    await p.clickButton("[data-testid=backup-ist]", "Extra 1:1-Kopie sichern");
    const toast = await p.waitText("#toast", (t) => t.startsWith("Sicherungsdatei exportiert: "));
    const path = toast.replace(/^Sicherungsdatei exportiert: /, "");
    expect(path.startsWith(join(home.home, "Zarnwick-Sicherung") + "/")).toBe(true);
    const inspection = await session.value<{ file_count: number }>("inspect_ist_backup_cmd", { text: readFileSync(path, "utf8") });
    expect(inspection.file_count).toBeGreaterThan(0);
  });

  it("sets no new original state without the layer acknowledgement, nor when its copy cannot be written", async () => {
    const overview = await session.value<{ zarnwick_layer_present: boolean }>("get_ist_overview_cmd");
    expect(overview.zarnwick_layer_present).toBe(true);
    await p.find("[data-testid=ist-advanced] summary").then((s) => s.click());
    await p.clickButton("[data-testid=ist-advanced]", "Aktuellen Stand als neuen Ursprungszustand festlegen");
    await p.waitFor("[data-testid=backup-layer-warning]");
    const confirm = async () => {
      for (const b of await session.driver.findElements({ css: "[data-testid=backup-confirm-panel] button" }))
        if ((await b.getText()) === "Jetzt festlegen") return b;
      throw new Error("no \"Jetzt festlegen\"");
    };
    expect(await (await confirm()).isEnabled()).toBe(false);
    await p.click("[data-testid=backup-layer-ack]");
    expect(await (await confirm()).isEnabled()).toBe(true);

    // The copy's folder is a file now: the export fails, and with it the whole change.
    const ist = join(home.data, "zarnwick/ist-state");
    const stored = tree(ist);
    expect(Object.keys(stored).length).toBeGreaterThan(0);
    const folder = join(home.home, "Zarnwick-Sicherung");
    const parked = join(home.root, "parked-backups");
    renameSync(folder, parked);
    writeFileSync(folder, "not a folder\n");
    try {
      await (await confirm()).click();
      await p.waitText(".zw-error-toast-text", (t) => t !== "");
      expect(await p.present("[data-testid=backup-confirm-panel]")).toBe(true);
      expect(tree(ist)).toEqual(stored);
    } finally {
      renameSync(folder, join(home.root, "the-file"));
      renameSync(parked, folder);
    }
    await p.clickButton("[data-testid=backup-confirm-panel]", "Abbrechen");
    await p.waitGone("[data-testid=backup-confirm-panel]");
    await close();
  });

  it("the restore point \"Vor dem Anwenden des Designs\" gives kitty.conf back byte for byte", async () => {
    const { snapshots } = await session.value<{ snapshots: Array<{ id: string; label: string }> }>("list_snapshots_cmd");
    const point = snapshots.filter((s) => s.label === "Vor dem Anwenden des Designs");
    expect(point.length).toBe(1);
    await openDialog("Wiederherstell");
    const entry = `[data-snapshot-id="${point[0].id}"]`;
    // The label, then the time it was taken.
    expect(await p.find(`${entry} span`).getText()).toMatch(/^Vor dem Anwenden des Designs · \d\d\.\d\d\.\d\d, \d\d:\d\d$/);
    await p.clickButton(entry, "Prüfen & wiederherstellen");
    await p.waitFor("[data-testid=backup-preview]");
    await p.clickButton("[data-testid=backup-confirm-panel]", "Jetzt wiederherstellen");
    await p.waitText("#toast", (t) => t === `Wiederherstellungspunkt ${point[0].id} wiederhergestellt.`);
    await p.waitGone("[data-testid=backup-dialog]");
    expect(readFileSync(kittyConf).equals(before)).toBe(true);
  });

  it("draws the dialog in English too", async () => {
    await p.script(`localStorage.setItem("zarnwick.language", "en"); delete document.documentElement.dataset.zwStartup;`);
    await session.driver.navigate().refresh();
    await session.pageLoaded();
    await p.started();
    await openDialog("Restore");
    expect(await p.find("[data-testid=backup-ist] h3").getText()).toBe("Original state");
    await session.screenshot("backup.en");
    await close();
  });
});

type Steps = string[];
interface Killed {
  id: string;
  targets: string[];
  old: string[];
  now: string[];
}

/**
 * A change of two files run by the real engine and killed with SIGKILL at the first rename
 * after which its journal's steps are `wanted`; its journal is then parked outside, since the
 * engine refuses a change while one is open.
 */
function killedAt(home: TempHome, name: string, wanted: (steps: Steps) => boolean): Killed {
  const journal = join(home.data, "zarnwick/journal");
  const targets = ["one", "two"].map((n) => join(home.home, `.config/zw-e2e/${name}-${n}.conf`));
  const old = targets.map((t) => `# ${t}\ncolor = old\n`);
  const plan = join(home.root, `${name}.plan.json`);
  writeFileSync(plan, JSON.stringify({ files: targets.map((t) => ({ path: t, state: regular(`# ${t}\ncolor = new\n`) })) }));
  const journals = () => (existsSync(journal) ? readdirSync(journal).filter((f) => f.endsWith(".json")) : []);
  const before = new Set(journals());
  for (let when = 1; when <= 16; ++when) {
    targets.forEach((t, i) => home.write(t.slice(home.home.length + 1), old[i]));
    const run = spawnSync(
      "strace",
      ["-f", "-qq", "-o", "/dev/null", "-e", "trace=rename", "-e", `inject=rename:signal=KILL:when=${when}`, transactionChild(), plan],
      { env: home.env(), encoding: "utf8" },
    );
    if (run.status === 0) break;
    for (const file of journals().filter((f) => !before.has(f))) {
      const path = join(journal, file);
      const stored = JSON.parse(readFileSync(path, "utf8")) as { id: string; steps: Array<{ status: string }> };
      if (wanted(stored.steps.map((step) => step.status))) {
        renameSync(path, join(home.root, file));
        return { id: stored.id, targets, old, now: targets.map((t) => readFileSync(t, "utf8")) };
      }
      renameSync(path, join(home.root, `discarded-${file}`));
    }
  }
  throw new Error(`no kill point left the journal ${name} needs`);
}

describe("interrupted changes resolved from the recovery banner", () => {
  const home = new TempHome();
  let session: Session;
  const p = page(() => session);
  let partial: Killed;
  let complete: Killed;
  let diverged: Killed;

  beforeAll(async () => {
    partial = killedAt(home, "partial", (s) => s.join() === "applied,pending");
    complete = killedAt(home, "complete", (s) => s.every((step) => step === "applied"));
    diverged = killedAt(home, "diverged", (s) => s.every((step) => step === "applied"));
    // The user edits a target afterwards.
    writeFileSync(diverged.targets[0], "# edited by hand\n");
    diverged.now[0] = "# edited by hand\n";
    for (const killed of [partial, complete, diverged])
      renameSync(join(home.root, `${killed.id}.json`), join(home.data, "zarnwick/journal", `${killed.id}.json`));
    session = await Session.start("backup-recovery", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  const entry = (killed: Killed) => `[data-transaction-id="${killed.id}"]`;
  const contents = (killed: Killed) => killed.targets.map((t) => readFileSync(t, "utf8"));

  it("\"Jetzt klären\" opens the dialog with one entry of each kind", async () => {
    await p.waitText("[data-testid=recovery-banner] span", (t) => t.startsWith("3 frühere Vorgänge"));
    await p.clickButton("[data-testid=recovery-banner]", "Jetzt klären");
    await p.waitFor("[data-testid=backup-recovery]");
    expect(await p.find("[data-testid=backup-recovery] h3").getText()).toBe("Unterbrochene Transaktionen (3)");
    const hint = (killed: Killed) => p.find(`${entry(killed)} .zw-dialog-hint`).getText();
    expect(await hint(partial)).toBe("Ein Teil der Dateien wurde schon geändert.");
    expect(await hint(complete)).toBe("Alle Änderungen sind geschrieben; es fehlt nur der Abschluss.");
    expect(await hint(diverged)).toBe("Eine Datei wurde außerhalb von Zarnwick verändert. Zarnwick lässt alle Dateien unverändert.");
    expect(partial.now).toEqual([partial.old[0].replace("old", "new"), partial.old[1]]);
    await session.screenshot("recovery.de");
  });

  it("rolls the partial one back to its snapshot's bytes", async () => {
    await p.clickButton(entry(partial), "Stand davor zurückholen");
    await p.waitGone(entry(partial));
    expect(contents(partial)).toEqual(partial.old);
  });

  it("finalises the complete one and leaves its files new", async () => {
    await p.clickButton(entry(complete), "Änderung abschließen");
    await p.waitGone(entry(complete));
    expect(contents(complete)).toEqual(complete.now);
    expect(complete.now).toEqual(complete.old.map((t) => t.replace("old", "new")));
  });

  it("leaves the diverged one as it is without a question; after closing the banner is gone", async () => {
    expect(await p.hasButton(entry(diverged), "Stand davor zurückholen")).toBe(false);
    await p.clickButton(entry(diverged), "Dateien so lassen");
    await p.waitGone("[data-testid=backup-recovery]");
    expect(await p.present("[data-testid=backup-abandon-confirm]")).toBe(false);
    expect(contents(diverged)).toEqual(diverged.now);
    expect((await session.value<{ candidates: unknown[] }>("scan_interrupted_transactions_cmd")).candidates).toEqual([]);
    await p.escape();
    await p.waitGone("[data-testid=backup-dialog]");
    await new Promise((r) => setTimeout(r, 1000));
    expect(await p.present("[data-testid=recovery-banner]")).toBe(false);
  });
});
