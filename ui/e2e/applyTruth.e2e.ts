// What the apply dialog tells against what the apply does, in the real window, on a home with
// Debian's .bashrc, kitty's example kitty.conf, a .zshrc and a config.fish: its file list is
// exactly the set of files that differ afterwards, its hunk headers are those of diff -u; with
// starship and fastfetch off PATH the dialog and the toast name the two areas left out. A
// language switched twice leaves no change dot and no undo step behind.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, homeSnapshot as snapshot } from "./harness";
import { page } from "./page";

const KITTY_EXAMPLE = "/usr/share/doc/kitty/examples/kitty.conf";
const SKEL_BASHRC = "/etc/skel/.bashrc";
const FAKES = join(dirname(fileURLToPath(import.meta.url)), "../../tests/fakes/bin");
const SAVED = "Entwurf gespeichert";

/** The four start files; `withTools` false takes the starship and fastfetch stand-ins off PATH. */
class FourShellHome extends TempHome {
  constructor(private readonly withTools: boolean) {
    super();
    this.write(".config/kitty/kitty.conf", readFileSync(KITTY_EXAMPLE));
    this.write(".bashrc", readFileSync(SKEL_BASHRC));
    this.write(".zshrc", "# my zsh\nexport EDITOR=vi\nalias ll='ls -l'\n");
    this.write(".config/fish/config.fish", "# my fish\nset -gx EDITOR vi\n");
  }
  env(): NodeJS.ProcessEnv {
    const env: NodeJS.ProcessEnv = { ...super.env(), SHELL: "/usr/bin/bash" };
    if (this.withTools) return env;
    // The other stand-ins (terminal probes, pkexec, …) stay; only the two tools go.
    const bin = join(this.root, "no-tools-bin");
    execFileSync("mkdir", ["-p", bin]);
    for (const name of readdirSync(FAKES))
      if (name !== "starship" && name !== "fastfetch") execFileSync("ln", ["-sf", join(FAKES, name), join(bin, name)]);
    const rest = (env.PATH ?? "").split(":").filter((entry) => entry !== FAKES && !entry.endsWith("tests/fakes/bin"));
    return { ...env, PATH: [bin, ...rest].join(":") };
  }
}


function changedPaths(before: Map<string, string>, after: Map<string, string>): string[] {
  const all = new Set([...before.keys(), ...after.keys()]);
  return [...all].filter((p) => before.get(p) !== after.get(p)).sort();
}

/** The hunk headers diff -u gives for a file's text before and after. */
function diffHeaders(root: string, before: string | undefined, after: string | undefined): string[] {
  const a = join(root, "diff-a");
  const b = join(root, "diff-b");
  writeFileSync(a, before ?? "", "latin1");
  writeFileSync(b, after ?? "", "latin1");
  let text = "";
  try {
    text = execFileSync("diff", ["-u", a, b], { encoding: "utf8" });
  } catch (error) {
    text = String((error as { stdout?: string }).stdout ?? "");
  }
  return text.split("\n").filter((l) => l.startsWith("@@"));
}

/** A session on `home` with the catalogue's first preset open on the canvas, ended after the block. */
function withPreset(name: string, home: TempHome): { session: Session } {
  const holder = {} as { session: Session };
  const p = page(() => holder.session);
  beforeAll(async () => {
    holder.session = await Session.start(name, home);
    await p.started();
    const catalogue = await holder.session.value<{ presets: Array<{ id: string }> }>("v2_get_catalog");
    await p.openPresetCard(catalogue.presets[0]!.id);
    await p.waitFor("#bottom-bar");
  });
  afterAll(async () => {
    expect(await endSession(holder.session, home)).toEqual([true, true]);
  });
  return holder;
}

interface ListedFile {
  path: string;
  mark: string;
  lines: string[];
}

describe("the apply dialog lists exactly what the apply changes", () => {
  const home = new FourShellHome(true);
  const s = withPreset("apply-truth", home);
  const p = page(() => s.session);
  let before = new Map<string, string>();
  let listed: ListedFile[] = [];

  it("opens the dialog with every cut diff opened whole", async () => {
    before = snapshot(home.home);
    await p.click("#btn-apply-top");
    await p.waitFor("[data-testid=apply-file]");
    const cuts = await s.session.driver.executeScript<string[]>(
      `return [...document.querySelectorAll("[data-testid=apply-file-more]")].map((b) => b.textContent);`,
    );
    for (const cut of cuts) expect(cut).toMatch(/^… \d+ weitere Zeilen?$/);
    await s.session.driver.executeScript(
      `document.querySelectorAll("[data-testid=apply-file-more]").forEach((b) => b.click());`,
    );
    listed = await s.session.driver.executeScript<ListedFile[]>(
      `return [...document.querySelectorAll("[data-testid=apply-file]")].map((f) => ({
         path: f.dataset.path,
         mark: f.querySelector("[data-testid=apply-file-mark]")?.textContent ?? "",
         lines: [...f.querySelectorAll(".zw-diff-line")].map((l) => l.textContent),
       }));`,
    );
    expect(listed.length).toBeGreaterThan(3);
    await s.session.screenshot("apply-truth-dialog.de");
  });

  it("after the apply the files that differ are exactly the listed ones, hunks as diff -u numbers them", async () => {
    await p.click("[data-testid=apply-now]");
    const toast = await p.waitText("#toast", (t) => t.startsWith("Angewendet"), 90_000);
    expect(toast).not.toMatch(/zarnwick_fetch|terminal_override/);
    await p.waitGone("[data-testid=apply-dialog]");
    const after = snapshot(home.home);
    const changed = changedPaths(before, after);

    // The original state's backup is named by the time of the apply: the dialog writes "*".
    const backupPattern = listed.find((f) => f.path.includes("Ausgangszustand-*"));
    expect(backupPattern, "the first apply lists the original state's backup file").toBeDefined();
    const backupFolder = backupPattern!.path.slice(0, backupPattern!.path.lastIndexOf("/"));
    const backups = changed.filter((c) => c.startsWith(`${backupFolder}/Ausgangszustand-`) && c.endsWith(".json"));
    expect(backups).toHaveLength(1);
    const shown = listed.map((f) => (f === backupPattern ? backups[0]! : f.path)).sort();
    expect(shown).toEqual(changed);
    for (const path of [join(home.config, "kitty/kitty.conf"), join(home.home, ".bashrc")])
      expect(shown, `${path} is listed`).toContain(path);

    for (const file of listed) {
      if (file === backupPattern) continue;
      const headers = file.lines.filter((l) => l.startsWith("@@"));
      if (headers.length === 0) continue; // a program file, shown as one line
      expect(file.mark === " (neu)", `${file.path} marked new`).toBe(!before.has(file.path));
      expect(headers, file.path).toEqual(diffHeaders(home.root, before.get(file.path), after.get(file.path)));
    }
    // Kitty's own file gets only its include line, at its end.
    const kitty = listed.find((f) => f.path === join(home.config, "kitty/kitty.conf"))!;
    expect(kitty.lines.filter((l) => l.startsWith("+ "))).toHaveLength(1);
    expect(kitty.lines.find((l) => l.startsWith("+ "))).toMatch(/^\+ include /);
    expect(existsSync(join(home.home, ".local/bin/zarnwick-fetch"))).toBe(listed.some((f) => f.path.endsWith("/zarnwick-fetch")));
  });
});

describe("without starship and fastfetch", () => {
  const home = new FourShellHome(false);
  const s = withPreset("apply-skipped", home);
  const p = page(() => s.session);
  const skipped = /Wird nicht angewendet: Prompt \(Starship ist nicht installiert\), Systeminfo \(Fastfetch ist nicht installiert\)\./;

  it("the dialog and the toast name the two areas left out, and the summary agrees", async () => {
    await p.click("#btn-apply-top");
    await p.waitFor("[data-testid=apply-file]");
    expect(await p.find("[data-testid=apply-skipped]").getText()).toMatch(skipped);
    await s.session.screenshot("apply-skipped-dialog.de");
    await p.click("[data-testid=apply-now]");
    const toast = await p.waitText("#toast", (t) => t.startsWith("Angewendet"), 90_000);
    expect(toast).toMatch(skipped);
    await p.waitGone("[data-testid=apply-dialog]");
    // Once the sync state of the new files is read, the areas left out count as not installed.
    await s.session.driver.executeScript(`window.dispatchEvent(new Event("focus"));`);
    await p.waitText("[data-testid=bottom-summary]", (t) => t === "Keine Änderungen", 10_000);
    const dots = await s.session.driver.executeScript<number>(`return document.querySelectorAll(".zw-step-dirty").length;`);
    expect(dots).toBe(0);
  });
});

describe("a language switched twice", () => {
  const home = new FourShellHome(true);
  const s = withPreset("language-twice", home);
  const p = page(() => s.session);

  it("leaves no change dot, no undo step and the inspector open", async () => {
    await p.click(".zw-stepbar [data-step=prompt]");
    await p.waitFor("[data-testid=inspector-frame][data-zone-id=prompt]");
    const state = () =>
      s.session.driver.executeScript<{ dots: number; undo: boolean; summary: string }>(
        `return {
           dots: document.querySelectorAll(".zw-step-dirty").length,
           undo: document.querySelector("[data-testid=btn-undo]").disabled,
           summary: document.querySelector("[data-testid=bottom-summary]").textContent,
         };`,
      );
    const start = await state();
    expect(start.undo).toBe(true);
    await p.click("#canvas-screen [data-testid=language-toggle]");
    await p.waitText("#canvas-screen [data-testid=language-toggle]", (t) => t === "EN");
    await p.waitText("[data-testid=btn-undo]", (t) => t.includes("Undo"));
    await p.click("#canvas-screen [data-testid=language-toggle]");
    await p.waitText("#canvas-screen [data-testid=language-toggle]", (t) => t === "DE");
    await p.waitText("[data-testid=btn-undo]", (t) => t.includes("Rückgängig"));
    // The draft refresh after each switch has answered once the header says saved again.
    await p.waitText("#terminal-badge", (t) => t === SAVED);
    const end = await state();
    expect(end.undo, "no undo step").toBe(true);
    expect(end.dots, "no change dot").toBe(start.dots);
    expect(end.dots).toBe(0);
    expect(await p.present("[data-testid=inspector-frame][data-zone-id=prompt]"), "the inspector stays open").toBe(true);
  });
});
