// The logo zone in the real window over Debian's .bashrc: letters applied to fastfetch's file,
// the alias override found and turned off, the distribution search over the stand-in's list, the
// start animation played and stopped, and the zone drawn in both languages.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { By, Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, cssRgb, endSession, filesUnder, pixelsNear, readJsonc } from "./harness";
import { page } from "./page";

const here = dirname(fileURLToPath(import.meta.url));
const SKEL_BASHRC = "/etc/skel/.bashrc";
const ALIAS = "alias fastfetch='fastfetch --logo arch'";
const ZONE = "[data-zone-id=logo]";
const PREVIEW_LINES = "#terminal-canvas .logo-zone .logo-line";

class BashHome extends TempHome {
  env(): NodeJS.ProcessEnv {
    return { ...super.env(), SHELL: "/usr/bin/bash" };
  }
}

/** The distribution names the fastfetch stand-in lists, as fastfetch prints them. */
function standInLogoNames(): string[] {
  const run = spawnSync(resolve(here, "../../tests/fakes/bin/fastfetch"), ["--list-logos"], { encoding: "utf8" });
  expect(run.status).toBe(0);
  return [...run.stdout.matchAll(/"([^"]+)"/g)].map((m) => m[1]);
}

describe("logo zone in the real window", () => {
  const home = new BashHome();
  const bashrcBefore = `${readFileSync(SKEL_BASHRC, "utf8")}${ALIAS}\n`;
  const bashrc = home.write(".bashrc", bashrcBefore);
  const picture = join(home.root, "logo-120x60.png");
  let session: Session;
  const p = page(() => session);

  const previewLines = () =>
    session.driver.executeScript<string[]>(`return [...document.querySelectorAll(arguments[0])].map((d) => d.textContent);`, PREVIEW_LINES);
  /** The preview's logo once it shows the letters and holds still. */
  const settledLetters = async () => {
    let last = "";
    await session.driver.wait(
      async () => {
        const now = JSON.stringify(await previewLines());
        const still = now === last && !now.includes("openSUSE") && now.length > 10;
        last = now;
        if (!still) await new Promise((r) => setTimeout(r, 300));
        return still;
      },
      20_000,
      "the letters were not drawn",
    );
    return JSON.parse(last) as string[];
  };
  const openZone = async () => {
    if (!(await p.present(ZONE))) await p.click("#terminal-canvas [data-zone=logo]");
    await p.waitFor(ZONE);
  };
  const advanced = async (open: boolean) => {
    const tabs = await session.driver.findElements(By.css(`${ZONE} [role=tab]`));
    if ((await tabs[1].getAttribute("aria-selected")) !== String(open)) await tabs[open ? 1 : 0].click();
  };
  const kind = async (label: string) => {
    await advanced(false);
    await p.clickButton(`${ZONE} .zw-chip-group`, label);
  };

  beforeAll(async () => {
    const made = spawnSync("/usr/bin/convert", ["-size", "120x60", "gradient:#d04020-#2040d0", picture], { encoding: "utf8" });
    expect(made.status, made.stderr).toBe(0);
    session = await Session.start("logoZone", home);
    await p.started();
    const catalogue = await session.value<{ presets: { id: string }[] }>("v2_get_catalog");
    await p.openPresetCard(catalogue.presets[0]!.id);
    await openZone();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("applies the letters \"ZW\": fastfetch's logo source without colour markers is the preview", async () => {
    await kind("Aus Buchstaben");
    await p.waitFor(`${ZONE} [data-setting-id='logo.letters'] input`);
    expect(await p.find(`${ZONE} [data-setting-id='logo.letters'] input`).getAttribute("value")).toBe("ZW");
    const shown = await settledLetters();
    await p.click("#btn-apply-top");
    await p.waitFor("[data-testid=apply-file]");
    await p.click("[data-testid=apply-now]");
    await p.waitText("#toast", (t) => t.startsWith("Angewendet"));
    await p.waitGone("[data-testid=apply-dialog]");
    const written = filesUnder(home.home).filter((f) => ["config.jsonc", "fastfetch.jsonc"].includes(basename(f)));
    const sources = written
      .map((f) => readJsonc(readFileSync(f, "utf8")) as { logo?: { source?: string } })
      .map((c) => c.logo?.source)
      .filter((s): s is string => typeof s === "string");
    expect(sources.length, `no logo source in ${written.join(", ")}`).toBe(1);
    const lines = sources[0]!.replace(/\$[1-9]/g, "").split("\n");
    expect(lines).toEqual(shown);
  });

  it("finds the alias override; turning it off comments that line only and keeps a restore point", async () => {
    const text = readFileSync(bashrc, "utf8");
    expect(text).toContain(`\n${ALIAS}\n`);
    const before = await session.value<unknown[] | { snapshots: unknown[] }>("list_snapshots_cmd");
    const count = (v: unknown) => (Array.isArray(v) ? v.length : (v as { snapshots: unknown[] }).snapshots.length);
    await advanced(true);
    await p.clickButton(ZONE, "Alias-Override prüfen");
    await p.waitText(`${ZONE} [data-setting-id='logo.diagnostics'] [role=status]`, (t) => t === "Fastfetch-Alias-Override erkannt.");
    await p.clickButton(ZONE, "Override abschalten");
    await p.waitText(`${ZONE} [data-setting-id='logo.diagnostics'] [role=status]`, (t) => t === "Fastfetch-Alias-Override abgeschaltet.");
    expect(readFileSync(bashrc, "utf8")).toBe(
      text.replace(`\n${ALIAS}\n`, `\n# Zarnwick: abgeschaltet, weil dieser Alias das Logo überstimmt: ${ALIAS}\n`),
    );
    expect(count(await session.value("list_snapshots_cmd"))).toBe(count(before) + 1);
  });

  it("searches the distribution logos of fastfetch's list", async () => {
    const names = standInLogoNames();
    expect(names).toContain("openSUSE");
    await kind("Distro");
    const field = await p.waitFor(`${ZONE} input[type=search]`);
    await field.sendKeys("suse");
    await p.waitFor(`${ZONE} .zw-logo-matches button`);
    const matches = await session.driver.executeScript<string[]>(
      `return [...document.querySelectorAll(arguments[0])].map((b) => b.textContent);`,
      `${ZONE} .zw-logo-matches button`,
    );
    expect(matches).toEqual(names.filter((n) => n.toLowerCase().includes("suse")));
    await p.clickButton(`${ZONE} .zw-logo-matches`, "openSUSE");
    await session.driver.wait(
      async () => (await p.find(`${ZONE} select`).getAttribute("value")) === "openSUSE",
      10_000,
      "openSUSE not taken",
    );
    await field.clear();
  });

  it("plays \"reveal\": the logo changes between two pictures; \"Anhalten\" brings the logo back", async () => {
    await kind("Aus Buchstaben");
    const normal = await settledLetters();
    await advanced(true);
    await p.clickButton(`${ZONE} [data-testid=animation-control]`, "Aufdecken");
    // Five times over (about 7 s, within what a terminal start allows): the run outlasts the two
    // pictures taken while it plays, so "Anhalten" meets a running animation, not an ended one.
    const repetitions = await p.find(`${ZONE} [data-testid=animation-control] input[type=number][aria-label="Wiederholungen (×)"]`);
    await repetitions.click();
    await repetitions.sendKeys(Key.BACK_SPACE, "5", Key.ENTER);
    await session.driver.wait(
      async () => (await p.find(`${ZONE} [data-testid=animation-control] input[type=range][aria-label="Wiederholungen"]`).getAttribute("value")) === "5",
      10_000,
      "five repetitions not taken",
    );
    await p.clickButton(`${ZONE} [data-testid=animation-control]`, "Animation abspielen");
    await p.waitFor(`${ZONE} [data-testid=animation-control] button`);
    await session.driver.wait(async () => p.hasButton(`${ZONE} [data-testid=animation-control]`, "Anhalten"), 10_000, "not playing");
    const rect = await p.find("#terminal-canvas .logo-zone").getRect();
    const first = await session.screenshot("animation-a");
    await new Promise((r) => setTimeout(r, 200));
    const second = await session.screenshot("animation-b");
    let differ = 0;
    for (let y = Math.floor(rect.y); y < Math.min(first.height, rect.y + rect.height); ++y)
      for (let x = Math.floor(rect.x); x < Math.min(first.width, rect.x + rect.width); ++x) {
        const at = (first.width * y + x) * 4;
        if (first.data.readUInt32BE(at) !== second.data.readUInt32BE(at)) ++differ;
      }
    expect(differ).toBeGreaterThan(0);
    await session.screenshot("animation-details.de");
    await p.clickButton(`${ZONE} [data-testid=animation-control]`, "Anhalten");
    await session.driver
      .wait(async () => JSON.stringify(await previewLines()) === JSON.stringify(normal), 10_000)
      .catch(async () => expect(await previewLines()).toEqual(normal));
    expect(await p.hasButton(`${ZONE} [data-testid=animation-control]`, "Animation abspielen")).toBe(true);
  });

  const dropPicture = async () => {
    const bytes = readFileSync(picture).toString("base64");
    await p.waitFor(`${ZONE} .zw-drop-zone`);
    await session.driver.executeScript(
      `const [base64, name] = arguments;
       const raw = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
       const transfer = new DataTransfer();
       transfer.items.add(new File([raw], name, { type: "image/png" }));
       document.querySelector("${ZONE} .zw-drop-zone").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));`,
      bytes,
      basename(picture),
    );
    await p.waitFor(`${ZONE} [data-testid=image-import-size]`);
  };

  /** The picture shows the chosen kind pressed and the preview's logo drawn in its colour. */
  const shoot = async (label: string, name: string) => {
    // The chip shows the kind once the draft has taken it.
    const pressed = () =>
      session.driver.executeScript<string[]>(
        `return [...document.querySelectorAll(arguments[0])].map((b) => b.textContent);`,
        `${ZONE} .zw-chip-group button[aria-pressed=true]`,
      );
    await session.driver.wait(async () => (await pressed()).includes(label), 20_000).catch(() => {});
    expect(await pressed()).toContain(label);
    if (await p.present("#terminal-canvas .logo-zone img.logo-image")) {
      // The dropped picture: its top row is the gradient's first colour.
      const picture = await session.screenshot(name);
      const image = p.find("#terminal-canvas .logo-zone img.logo-image");
      expect(await pixelsNear(picture, image, [0xd0, 0x40, 0x20], 32), `${name}: the picture is not drawn`).toBeGreaterThan(0);
      return;
    }
    // The colour of the first line with text, where the preview sets it (a line or its runs).
    const colour = await session.driver.executeScript<string>(
      `const line = [...document.querySelectorAll(arguments[0])].find((l) => l.textContent.trim() !== "");
       const run = line && ([...line.querySelectorAll("span[style]")].find((s) => s.textContent.trim() !== "") ?? line);
       return run ? getComputedStyle(run).color : "";`,
      PREVIEW_LINES,
    );
    expect(colour, `${name}: the preview's logo has no line with text`).not.toBe("");
    const picture = await session.screenshot(name);
    expect(await pixelsNear(picture, p.find("#terminal-canvas .logo-zone"), cssRgb(colour)), `${name}: no logo drawn in ${colour}`).toBeGreaterThan(0);
  };

  const shootAll = async (language: "de" | "en", labels: Record<"distro" | "letters" | "custom" | "image" | "play", string>) => {
    await advanced(false);
    for (const [k, label] of [["distro", labels.distro], ["generated", labels.letters], ["custom", labels.custom], ["image", labels.image]] as const) {
      await kind(label);
      if (k === "custom") {
        await dropPicture();
        await shoot(label, `converter.${language}`);
      }
      await shoot(label, `kind-${k}.${language}`);
    }
    await kind(labels.letters);
    await advanced(true);
    await p.waitFor(`${ZONE} [data-testid=animation-control]`);
    expect(await p.hasButton(`${ZONE} [data-testid=animation-control]`, labels.play)).toBe(true);
    await session.screenshot(`animation.${language}`);
  };

  it("draws the four kinds, the converter with a result and the animation in both languages", async () => {
    await shootAll("de", { distro: "Distro", letters: "Aus Buchstaben", custom: "Eigenes ASCII", image: "Bild", play: "Animation abspielen" });
    await session.driver.executeScript(`localStorage.setItem("zarnwick.language", "en");`);
    await p.reload();
    if (!(await p.present("#canvas-screen:not(.hidden)"))) {
      const catalogue = await session.value<{ presets: { id: string }[] }>("v2_get_catalog");
      await p.openPresetCard(catalogue.presets[0]!.id);
    }
    await openZone();
    await shootAll("en", { distro: "Distro", letters: "From letters", custom: "Custom ASCII", image: "Image", play: "Play animation" });
  });
});
