// The disable-area, presets and foreign-package dialogs in the real window, over real user
// files: Debian's start files and kitty example, a real apply first, packages made with tar.
import { spawnSync } from "node:child_process";
import { cpSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fastfetchModules, presetNames, starshipAddNewline, starshipSegments } from "../src/dialogs/presets/rules";
import { Session, TempHome, endSession, ownKittyConf } from "./harness";
import { messageOf, page } from "./page";

const here = dirname(fileURLToPath(import.meta.url));
const fakeShare = resolve(here, "../../tests/fakes/share");

const BEGIN = "# >>> ZARNWICK MANAGED BLOCK >>>";
const END = "# <<< ZARNWICK MANAGED BLOCK <<<";

/** The lines outside the managed blocks, each with its own line break. */
function outsideBlocks(text: string): string[] {
  const out: string[] = [];
  let inside = false;
  for (const line of text.split(/(?<=\n)/)) {
    const bare = line.replace(/\r?\n$/, "");
    if (bare === BEGIN) inside = true;
    else if (bare === END) inside = false;
    else if (!inside) out.push(line);
  }
  return out;
}

/** A HOME whose user's shell is chosen per session: an apply writes the active shell's block. */
class ShellHome extends TempHome {
  shell = "/usr/bin/bash";
  readonly tmp = join(this.root, "tmp");

  constructor() {
    super();
    mkdirSync(this.tmp);
  }

  env(): NodeJS.ProcessEnv {
    return { ...super.env(), SHELL: this.shell, TMPDIR: this.tmp, ...this.extra };
  }

  extra: NodeJS.ProcessEnv = {};
}

const setLanguage = async (session: Session, language: "de" | "en") => {
  await session.driver.executeScript(
    `localStorage.setItem("zarnwick.language", arguments[0]); delete document.documentElement.dataset.zwStartup;`,
    language,
  );
  await session.driver.navigate().refresh();
  await session.pageLoaded();
};

describe("disable single area after a real apply", () => {
  const home = new ShellHome();
  const bashrc = home.write(".bashrc", readFileSync("/etc/skel/.bashrc"));
  const fish = home.write(".config/fish/config.fish", "# mine\nset -gx ZW_USER_VALUE 1\nalias ll 'ls -l'\n");
  const kittyOwn = ownKittyConf();
  const kittyConf = home.write(".config/kitty/kitty.conf", kittyOwn);
  let session: Session | undefined;
  const p = page(() => session!);

  /** A starship draft for kitty applied through the bridge with the session's shell. */
  async function applyWith(shell: string): Promise<void> {
    home.shell = shell;
    session = await Session.start(`area-apply-${shell.split("/").pop()}`, home);
    await p.started();
    expect((await session.call("v2_save_draft_colors", { terminalId: "kitty", bgHex: "#203040", fgHex: "#e0d0c0" })).error).toBeUndefined();
    expect((await session.call("v2_save_draft_prompt", { segments: ["dir", "git"] })).error).toBeUndefined();
    const applied = await session.call("v2_apply_draft", { terminalId: "kitty" });
    expect(applied.error).toBeUndefined();
  }

  beforeAll(async () => {
    // Fish first, in a session of its own; bash's session then stays for the dialog.
    await applyWith("/usr/bin/fish");
    expect(await session!.quit()).toBe(true);
    expect(await session!.stop()).toBe(true);
    await applyWith("/usr/bin/bash");
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("takes the starship lines out of the shell files and keeps every other line", async () => {
    for (const file of [bashrc, fish]) expect(readFileSync(file, "utf8")).toContain("starship init");
    const before = new Map([bashrc, fish].map((f) => [f, outsideBlocks(readFileSync(f, "utf8"))]));

    await p.fromPalette("Bereich", "disable-area");
    await p.waitFor("[data-testid=disable-area-dialog]");
    await p.click("[data-testid=disable-area-dialog] [data-area=prompt]");
    const preview = await p.waitText("[data-testid=disable-area-preview]", (t) => t.includes("Betroffene Dateien:"));
    const paths = await session!.driver.executeScript<string[]>(
      `return [...document.querySelectorAll("[data-testid=disable-area-preview] .zw-disable-paths li")].map((li) => li.textContent);`,
    );
    expect(paths).toEqual(expect.arrayContaining([bashrc, fish]));
    expect(preview).toContain(`Betroffene Dateien: ${paths.length}`);
    expect(await p.find("[data-testid=disable-area-notice]").getText()).toMatch(/^Zarnwick startet Starship bzw\. Fastfetch nicht mehr/);
    expect(preview).toContain("starship init");
    await session!.screenshot("disable.de");

    await p.clickButton("[data-testid=disable-area-dialog]", "Bereich jetzt abschalten");
    await p.waitText("#toast", (t) => t === `Prompt (Starship) abgeschaltet (${paths.length} Datei(en) aktualisiert).`);
    await p.waitGone("[data-testid=disable-area-dialog]");
    for (const file of [bashrc, fish]) {
      const text = readFileSync(file, "utf8");
      // Nothing starts or configures starship any more (a section's heading comment may stay).
      const code = text.split("\n").filter((line) => !line.trim().startsWith("#"));
      expect(code.filter((line) => /starship/i.test(line)), file).toEqual([]);
      expect(outsideBlocks(text)).toEqual(before.get(file));
    }
    // The user's own lines were never touched: the Debian file is all there, in order.
    expect(outsideBlocks(readFileSync(bashrc, "utf8")).join("").trimEnd()).toBe(readFileSync("/etc/skel/.bashrc", "utf8").trimEnd());
  });

  it("then takes kitty's include line out and gives kitty.conf back", async () => {
    const applied = readFileSync(kittyConf, "utf8");
    const include = applied.split("\n").filter((line) => !kittyOwn.split("\n").includes(line));
    expect(include.join("\n")).toMatch(/^include /m);

    await p.fromPalette("Bereich", "disable-area");
    await p.click("[data-testid=disable-area-dialog] [data-area='terminal:kitty']");
    await p.waitText("[data-testid=disable-area-preview]", (t) => t.includes("Betroffene Dateien:"));
    expect(await p.find("[data-testid=disable-area-preview] .zw-disable-paths").getText()).toContain(kittyConf);
    await p.clickButton("[data-testid=disable-area-dialog]", "Bereich jetzt abschalten");
    await p.waitText("#toast", (t) => /^Terminal: Kitty abgeschaltet \([1-9]\d* Datei\(en\) aktualisiert\)\.$/.test(t));
    const text = readFileSync(kittyConf, "utf8");
    expect(text).not.toMatch(/^include .*zarnwick/m);
    expect(text).toBe(kittyOwn);
  });

  it("draws the dialog in English too", async () => {
    await setLanguage(session!, "en");
    await p.started();
    await p.fromPalette("section", "disable-area");
    await p.click("[data-testid=disable-area-dialog] [data-area=prompt]");
    await p.waitText("[data-testid=disable-area-preview]", (t) => t === "Nothing from Zarnwick is currently active for this area." || t.includes("Zarnwick no longer"));
    expect(await p.find("[data-testid=disable-area-dialog] h2").getText()).toBe("Disable single area");
    await session!.screenshot("disable.en");
    await p.escape();
    await p.waitGone("[data-testid=disable-area-dialog]");
    await setLanguage(session!, "de");
    await p.started();
  });
});

describe("foreign package and presets", () => {
  const home = new ShellHome();
  const packagePath = join(home.root, "pakete", "paket.tar.gz");
  let session: Session;
  const p = page(() => session);

  /** A gzip tar of the given files (relative names, made under `folder`), at the picked path. */
  function makePackage(folder: string, files: Record<string, string>, names: string[] = Object.keys(files)): void {
    for (const [name, text] of Object.entries(files)) {
      mkdirSync(dirname(join(folder, name)), { recursive: true });
      writeFileSync(join(folder, name), text);
    }
    mkdirSync(dirname(packagePath), { recursive: true });
    // -P keeps a "../" name as it is, as a hostile package would carry it.
    const run = spawnSync("tar", ["-czPf", packagePath, "-C", folder, ...names], { encoding: "utf8" });
    expect(run.status, run.stderr).toBe(0);
  }

  const designNames = async () =>
    (await session.value<Array<{ name?: string }>>("v2_list_my_designs")).map((d) => String(d.name ?? ""));
  const leftUnpacked = () => readdirSync(home.tmp).filter((name) => name.startsWith("zarnwick_foreign_"));

  beforeAll(async () => {
    home.extra = { FAKE_DIALOG_PATH: packagePath, FAKE_KDIALOG_MODE: "ok" };
    // The fastfetch stand-in lists the presets of the first data folder.
    cpSync(join(fakeShare, "fastfetch"), join(home.data, "fastfetch"), { recursive: true });
    session = await Session.start("area-foreign", home);
    await p.started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("inspects a package with a kitty.conf, a starship.toml and a script, and imports it", async () => {
    makePackage(join(home.root, "paket-quelle", "Abendrot"), {
      "kitty/kitty.conf": "background #1d1f21\nforeground #c5c8c6\ncursor #f0c674\nfont_size 12.0\n",
      "starship/starship.toml": 'add_newline = false\nformat = "$directory$git_branch$character"\n',
      "scripts/setup.sh": "#!/bin/sh\necho never run >\"$HOME/ran\"\n",
    });
    const before = await designNames();
    const inspected = await session.value<{ warnings: string[]; script_notes: Array<{ title?: string; file_path: string }> }>(
      "inspect_foreign_package_cmd",
      { packagePath },
    );
    expect(inspected.script_notes.map((n) => n.file_path)).toEqual([expect.stringMatching(/setup\.sh$/)]);
    const count = inspected.warnings.length + inspected.script_notes.length;

    await p.click("#gallery-foreign");
    await p.clickButton("[data-testid=foreign-import-dialog]", "Paket wählen …");
    expect(await p.waitText("[data-testid=foreign-path]", (t) => t !== "")).toBe(`Datei: ${packagePath}`);
    expect(await p.waitText("[data-testid=foreign-safety]", (t) => t !== "")).toBe(`Warnung (${count})`);
    const note = inspected.script_notes[0];
    expect(await p.find("[data-testid=foreign-script-note]").getText()).toBe(
      `Skript (wird nie ausgeführt): ${note.title || note.file_path} · ${note.file_path}`,
    );
    await session.screenshot("foreign.de");

    await p.clickButton("[data-testid=foreign-import-dialog]", "Importieren");
    await p.waitText("#toast", (t) => t === "Design-Paket importiert.");
    await p.waitGone("[data-testid=foreign-import-dialog]");
    const after = await designNames();
    expect(after.length).toBe(before.length + 1);
    expect(after.filter((n) => !before.includes(n))).toHaveLength(1);
    expect(leftUnpacked()).toEqual([]);
    expect(readdirSync(home.home)).not.toContain("ran");
  });

  it("refuses a package with a \"../\" entry: the guard's text, nothing kept, Import disabled", async () => {
    // A sound package is inspected first: the refusal must not leave its result behind.
    makePackage(join(home.root, "gut", "innen"), { "kitty.conf": "background #000000\n" });
    await p.click("#gallery-foreign");
    await p.clickButton("[data-testid=foreign-import-dialog]", "Paket wählen …");
    await p.waitFor("[data-testid=foreign-safety]");
    makePackage(
      join(home.root, "boese", "innen"),
      { "kitty.conf": "background #000000\n", "../entkommen.txt": "out\n" },
      ["kitty.conf", "../entkommen.txt"],
    );
    const listed = spawnSync("tar", ["-tzf", packagePath], { encoding: "utf8" }).stdout;
    expect(listed.split("\n")).toContain("../entkommen.txt");
    const before = await designNames();
    const refused = await session.call("inspect_foreign_package_cmd", { packagePath });
    // The page shows a validation failure's own text, without the kind's prefix.
    const refusal = "Das Archiv enthält einen Pfad mit '..' (../entkommen.txt) und wurde nicht entpackt.";
    expect(refused.ok).toBe(false);
    expect(messageOf(refused.error)).toBe(`Prüfung fehlgeschlagen: ${refusal}`);

    await p.clickButton("[data-testid=foreign-import-dialog]", "Paket wählen …");
    expect(await p.errorShown(refusal)).toBe(refusal);
    expect(await p.present("[data-testid=foreign-path]")).toBe(false);
    expect(await p.present("[data-testid=foreign-safety]")).toBe(false);
    const importButton = await session.driver.executeScript<boolean>(
      `return [...document.querySelectorAll("[data-testid=foreign-import-dialog] button")].find((b) => b.textContent === "Importieren").disabled;`,
    );
    expect(importButton).toBe(true);
    expect(leftUnpacked()).toEqual([]);
    expect(await designNames()).toEqual(before);
    await session.screenshot("foreign-refused.de");
    await p.escape();
    await p.waitGone("[data-testid=foreign-import-dialog]");
  });

  it("maps every starship preset the stand-in lists into prompt segments", async () => {
    // What each of the stand-in's presets gives the draft, in the order of its format line.
    const known: Record<string, string[]> = { "pastel-look": ["user", "dir", "git", "rust", "time"], "plain-look": ["dir", "git"] };
    const names = presetNames(await session.value("list_starship_presets_cmd"));
    expect(names.length).toBeGreaterThan(0);
    for (const name of names) {
      const reply = await session.value<{ add_newline?: unknown; layout: { lines: Array<Array<{ module: string; enabled: boolean }>> } }>(
        "import_starship_preset_cmd",
        { name },
      );
      const segments = starshipSegments(reply);
      expect(segments.length, name).toBeGreaterThan(0);
      expect(new Set(segments).size, name).toBe(segments.length);
      const enabled = reply.layout.lines.flat().filter((e) => e.enabled).map((e) => e.module);
      for (const segment of segments) expect(enabled.some((m) => m === segment || m.startsWith(segment.slice(0, 3))), `${name}: ${segment}`).toBe(true);
      if (known[name]) expect(segments, name).toEqual(known[name]);
      expect(starshipAddNewline(reply), name).toBe(typeof reply.add_newline === "boolean" ? reply.add_newline : null);
    }
    expect(names).toEqual(expect.arrayContaining(Object.keys(known)));
  });

  it("takes the modules of every fastfetch preset as its file lists them", async () => {
    const names = presetNames(await session.value("list_fastfetch_presets_cmd"));
    expect(names.length).toBeGreaterThan(0);
    for (const name of names) {
      const reply = await session.value("import_fastfetch_preset_cmd", { name });
      const modules = fastfetchModules(reply);
      expect(modules.length, name).toBeGreaterThan(0);
      const file = readFileSync(join(home.data, "fastfetch/presets", name), "utf8");
      const listed = [...file.matchAll(/"type":\s*"([a-z]+)"|^\s*"([a-z]+)",?$/gm)].map((m) => m[1] ?? m[2]);
      // Each module comes from the file, in its order; a disk module carries its folder.
      let at = 0;
      for (const module of modules) {
        const found = listed.indexOf(module.split(":")[0], at);
        expect(found, `${name}: ${module} in ${listed.join(",")}`).toBeGreaterThanOrEqual(0);
        at = found + 1;
      }
    }
  });

  it("draws the foreign-package and presets dialogs in German and English", async () => {
    // The presets dialog opens from the bottom bar's "Mehr", so from a preset's canvas.
    await p.openPresetCard("nordic-ember");
    await p.fromMoreMenu("Starship-/Fastfetch-Vorlagen …");
    await p.waitText("[data-testid=presets-panel-starship]", (t) => t.includes("pastel-look"));
    await session.screenshot("presets.de");
    await p.escape();
    await p.waitGone("[data-testid=presets-dialog]");

    await setLanguage(session, "en");
    await p.started();
    await p.openPresetCard("nordic-ember");
    await p.fromMoreMenu("Starship / Fastfetch presets …");
    await p.waitText("[data-testid=presets-panel-starship]", (t) => t.includes("pastel-look"));
    expect(await p.find("[data-testid=presets-dialog] h2").getText()).toBe("Presets & text logos");
    await session.screenshot("presets.en");
    await p.escape();
    await p.waitGone("[data-testid=presets-dialog]");
    await p.backToGallery();

    makePackage(join(home.root, "paket-en", "Dusk"), {
      "kitty/kitty.conf": "background #101418\nforeground #d0d4d8\n",
      "scripts/setup.sh": "#!/bin/sh\ntrue\n",
    });
    await p.click("#gallery-foreign");
    await p.clickButton("[data-testid=foreign-import-dialog]", "Choose package …");
    expect(await p.waitText("[data-testid=foreign-safety]", (t) => t !== "")).toMatch(/^Warning \(\d+\)$/);
    expect(await p.find("[data-testid=foreign-script-note]").getText()).toMatch(/^Script \(never executed\): /);
    await session.screenshot("foreign.en");
    await p.escape();
  });
});
