// The backup dialog in the real window after a real kitty apply through the bridge: a restore
// point gives kitty.conf back, the extra copy is a file the program itself accepts, and a new
// original state is only set with its layer warning acknowledged and its copy written.
import { existsSync, readFileSync, readdirSync, renameSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, ownKittyConf, page } from "./harness";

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
    expect(await p.find(`${entry} span`).getText()).toBe("Vor dem Anwenden des Designs");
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
