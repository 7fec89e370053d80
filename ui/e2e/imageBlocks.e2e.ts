// The picture converter in the real window: the web view's own picture decoding and drawing
// surface, over pictures made with ImageMagick and icons of installed Debian packages, reached
// through the logo zone's own ASCII kind.
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { By } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, outDir } from "./harness";
import { page } from "./page";

const ZONE = "[data-zone-id=logo]";
const HOST = `${ZONE} .zw-image-import`;

/** ImageMagick's own convert (the Debian package), not any wrapper earlier on PATH. */
function magick(args: string[]): void {
  const run = spawnSync("/usr/bin/convert", args, { encoding: "utf8" });
  expect(run.status, run.stderr).toBe(0);
}

interface Measured {
  ms: number;
  zone: string;
  size: string | null;
  alert: string | null;
  lines: Array<[string, string]>;
  draws: number;
}

describe("picture to character art in the real window", () => {
  const home = new TempHome();
  const pictures = join(home.root, "bilder");
  const solid = join(pictures, "solid-300x100.png");
  const large = join(pictures, "gradient-4000x3000.png");
  const huge = join(pictures, "solid-8000x5001.png");
  let session: Session;
  let language: "de" | "en" = "de";
  const p = page(() => session);

  /** The logo zone on a preset's canvas, on its own ASCII kind, with an empty converter. */
  const mount = async (wanted: "de" | "en") => {
    if (wanted !== language) {
      await session.driver.executeScript(`localStorage.setItem("zarnwick.language", arguments[0]);`, wanted);
      await p.reload();
      language = wanted;
    }
    if (!(await p.present("#canvas-screen:not(.hidden)"))) {
      const catalogue = await session.value<{ presets: { id: string }[] }>("v2_get_catalog");
      await p.openPresetCard(catalogue.presets[0]!.id);
    }
    if (!(await p.present(ZONE))) await p.click("#terminal-canvas [data-zone=logo]");
    await p.waitFor(ZONE);
    const basic = (await session.driver.findElements(By.css(`${ZONE} [role=tab]`)))[0];
    if (basic && (await basic.getAttribute("aria-selected")) !== "true") await basic.click();
    if (!(await p.present(HOST))) await p.clickButton(`${ZONE} .zw-chip-group`, wanted === "de" ? "Eigenes ASCII" : "Custom ASCII");
    await p.waitFor(HOST);
    const reset = wanted === "de" ? "Zurücksetzen" : "Reset";
    if (await p.hasButton(`${HOST} .zw-image-import-head`, reset)) await p.clickButton(`${HOST} .zw-image-import-head`, reset);
    await p.waitGone(`${HOST} [data-testid=image-import-size]`);
  };

  /**
   * Drops the file on the converter and waits in the page until its name and picture size are
   * shown (or a refusal): the time from the drop to the drawn preview.
   */
  async function dropFile(path: string, type: string): Promise<Measured> {
    const bytes = readFileSync(path).toString("base64");
    return session.driver.executeAsyncScript<Measured>(
      `const [base64, name, type, selector, done] = arguments;
       const raw = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
       const file = new File([raw], name, { type });
       const host = document.querySelector(selector);
       const zone = host.querySelector(".zw-drop-zone");
       const proto = CanvasRenderingContext2D.prototype;
       if (!proto.zwCounted) {
         const draw = proto.drawImage;
         proto.drawImage = function (...args) { window.zwDraws = (window.zwDraws ?? 0) + 1; return draw.apply(this, args); };
         proto.zwCounted = true;
       }
       window.zwDraws = 0;
       const shown = () => {
         const alert = host.querySelector("[role=alert]");
         if (alert) return true;
         return zone.textContent.startsWith(name) && zone.textContent.includes(" px · ") && host.querySelector("[data-testid=image-import-size]");
       };
       const report = (start) => ({
         ms: performance.now() - start,
         zone: zone.textContent,
         size: host.querySelector("[data-testid=image-import-size]")?.textContent ?? null,
         alert: host.querySelector("[role=alert]")?.textContent ?? null,
         lines: [...host.querySelectorAll(".zw-image-import-preview > div")].map((d) => [d.textContent, d.style.color]),
         draws: window.zwDraws,
       });
       const transfer = new DataTransfer();
       transfer.items.add(file);
       const start = performance.now();
       const watch = new MutationObserver(() => {
         if (!shown()) return;
         watch.disconnect();
         done(report(start));
       });
       watch.observe(host, { subtree: true, childList: true, characterData: true });
       zone.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
       setTimeout(() => { watch.disconnect(); done(report(start)); }, 20000);`,
      bytes,
      basename(path),
      type,
      HOST,
    );
  }

  /** The same file decoded into an image element, in the same page. */
  const decodeIntoImage = (path: string, type: string) =>
    session.driver.executeAsyncScript<number>(
      `const [base64, type, done] = arguments;
       const raw = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
       const file = new File([raw], "same.png", { type });
       const start = performance.now();
       const image = new Image();
       image.src = URL.createObjectURL(file);
       image.decode().then(() => done(performance.now() - start), () => done(-1));`,
      readFileSync(path).toString("base64"),
      type,
    );

  const chip = async (label: string) => {
    for (const b of await session.driver.findElements(By.css(`${HOST} .zw-chip`))) {
      if ((await b.getText()) === label) return b.click();
    }
    throw new Error(`no chip ${label}`);
  };
  const sizeText = () =>
    session.driver.wait(
      async () => session.driver.executeScript<string | null>(
          `return document.querySelector(arguments[0])?.textContent ?? null`,
          `${HOST} [data-testid=image-import-size]`,
        ),
      10_000,
    );
  const waitSize = (wanted: (text: string) => boolean) =>
    session.driver.wait(async () => {
      const text = await sizeText();
      return text && wanted(text) ? text : false;
    }, 10_000) as Promise<string>;

  beforeAll(async () => {
    mkdirSync(pictures, { recursive: true });
    magick(["-size", "300x100", "xc:#3080ff", solid]);
    magick(["-size", "4000x3000", "radial-gradient:#ffd070-#102080", "-depth", "8", large]);
    magick(["-size", "8000x5001", "xc:#3080ff", huge]);
    session = await Session.start("image-blocks", home);
    await page(() => session).started();
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  // A measurement, not a check: the time goal is judged from the printed figures, never by a
  // test that a busy machine could fail.
  it("converts a dropped 4000 × 3000 PNG and reports its time against plain decoding", async () => {
    await mount("de");
    const converted = await dropFile(large, "image/png");
    expect(converted.alert).toBeNull();
    expect(converted.zone).toBe("gradient-4000x3000.png4000×3000 px · Klicken zum Wechseln");
    expect(converted.size).toMatch(/^30 × 11 Zeichen · [1-9] Farben$/);
    const plain = await decodeIntoImage(large, "image/png");
    expect(plain).toBeGreaterThan(0);
    const line = `4000 × 3000 PNG (${readFileSync(large).length} bytes): drop to preview ${converted.ms.toFixed(1)} ms, image element decode ${plain.toFixed(1)} ms, ratio ${(converted.ms / plain).toFixed(2)}`;
    console.log(line);
    writeFileSync(join(outDir(), "imageBlocks.timing.txt"), `${line}\n`);
  });

  it("a solid 300 × 100 PNG is 30 × 5 characters in blocks and in half blocks", async () => {
    await mount("de");
    const dropped = await dropFile(solid, "image/png");
    expect([dropped.zone, dropped.size]).toEqual(["solid-300x100.png300×100 px · Klicken zum Wechseln", "30 × 5 Zeichen · 1 Farben"]);
    expect(dropped.lines).toEqual(Array(5).fill(["█".repeat(30), "rgb(48, 128, 255)"]));
    await chip("Blöcke");
    expect(await waitSize((t) => t.startsWith("30 × 5 Zeichen"))).toBe("30 × 5 Zeichen · 1 Farben");
    await chip("Halbblöcke");
    // Each style is drawn anew; half blocks at 30 × 10 pixels, two rows a character.
    await session.driver.wait(async () => (await session.driver.executeScript<number>("return window.zwDraws")) === 3, 10_000);
    expect(await waitSize((t) => t.startsWith("30 × 5"))).toBe("30 × 5 Zeichen · 1 Farben");
    await session.screenshot("converter.de");
    await mount("en");
    await dropFile(solid, "image/png");
    await chip("Half-blocks");
    expect(await waitSize((t) => t.startsWith("30 × 5"))).toBe("30 × 5 chars · 1 colors");
    await session.screenshot("converter.en");
  });

  it.each([
    ["kitty's PNG icon", "/usr/share/icons/hicolor/256x256/apps/kitty.png", "image/png"],
    ["foot's SVG icon", "/usr/share/icons/hicolor/scalable/apps/foot.svg", "image/svg+xml"],
    ["debconf's Debian logo", "/usr/share/pixmaps/debian-logo.png", "image/png"],
  ])("%s gives at most 40 rows, 30 columns and 9 colours in every style", async (_name, path, type) => {
    await mount("de");
    const dropped = await dropFile(path, type);
    expect(dropped.alert).toBeNull();
    for (const style of ["Vollblock", "Blöcke", "Halbblöcke", "ASCII"]) {
      await chip(style);
      await session.driver.sleep(300);
      const size = await waitSize(() => true);
      const found = /^(\d+) × (\d+) Zeichen · (\d+) Farben$/.exec(size);
      expect(found, `${style}: ${size}`).not.toBeNull();
      const [width, height, colours] = found!.slice(1).map(Number);
      console.log(`${basename(path)} ${style}: ${size}`);
      expect([style, width <= 30, height <= 40, colours <= 9, colours >= 1]).toEqual([style, true, true, true, true]);
      const converted = await session.driver.executeScript<string[]>(
        `return [...document.querySelectorAll(arguments[0])].map((d) => d.textContent);`,
        `${HOST} .zw-image-import-preview > div`,
      );
      await p.clickButton(HOST, "Als ASCII-Logo übernehmen");
      // The draft holds the lines once the canvas draws them, one colour a line.
      const stored = (await session.driver.wait(async () => {
        const drawn = await session.driver.executeScript<Array<[string, string]>>(
          `return [...document.querySelectorAll("#terminal-canvas .logo-zone .logo-line")].map((d) => [d.textContent, d.style.color]);`,
        );
        return JSON.stringify(drawn.map(([text]) => text)) === JSON.stringify(converted) ? drawn : false;
      }, 10_000, `${style}: the canvas did not take the lines`)) as Array<[string, string]>;
      expect(stored.length).toBe(height);
      expect(Math.max(...stored.map(([l]) => [...l].length))).toBe(width);
      expect(new Set(stored.map(([, c]) => c)).size).toBe(colours);
      for (const [, colour] of stored) expect(colour).toMatch(/^rgb\(\d+, \d+, \d+\)$/);
    }
    await session.screenshot(`icon.${basename(path)}`);
  });

  it("an 8000 × 5001 PNG is refused before it is drawn", async () => {
    await mount("de");
    const dropped = await dropFile(huge, "image/png");
    expect([dropped.alert, dropped.size, dropped.draws]).toEqual(["Das Bild hat zu viele Pixel (mehr als 40 Megapixel)", null, 0]);
  });
});
