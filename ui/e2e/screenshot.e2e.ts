// The design as a PNG in the real window: the page draws it, the program saves it, and the
// file the toast names has the picture's size for the font as the page measures it.
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { PNG } from "pngjs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { machineValues, type WorkingDesign } from "../src/design";
import { screenshotModel, type ScreenshotInput, type TextPart } from "../src/screenshot";
import { Session, TempHome, endSession, outDir, ownKittyConf, pixel } from "./harness";
import { controllerScript, page } from "./page";

const columns = (parts: TextPart[]) => parts.reduce((n, p) => n + [...p.text].length, 0);

describe("saving the design as a PNG", () => {
  const home = new TempHome();
  let session: Session | undefined;
  const p = page(() => session!);
  const NAME = "Nacht: Blau/Grün";

  beforeAll(async () => {
    home.write(".config/kitty/kitty.conf", ownKittyConf());
    session = await Session.start("screenshot", home);
    await p.started();
    const saved = await session.value<{ id: string }>("v2_save_my_design", {
      name: NAME,
      bgHex: "#203040",
      fgHex: "#e0d0c0",
      fontFamily: "DejaVu Sans Mono",
      fontSize: 15,
      cursorStyle: "block",
      segments: ["user", "dir", "git"],
    });
    // The page lists the saved design once it starts again; its card under "Meine Entwürfe" opens it.
    await p.reload();
    await p.openSavedDesign(saved.id);
    await p.waitFor("#canvas-screen:not(.hidden) .zw-workbench");
    // The canvas asks for the preview identity once shown; the picture then masks and shows it.
    await session.driver.wait(() => session!.driver.executeScript<boolean>(controllerScript("return controller.state.identity !== null;")), 20_000);
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("writes the file the toast names, at twice the picture's size, with the background in the margin", async () => {
    await p.fromMoreMenu("Als PNG speichern");
    const toast = await p.waitText("#toast", (t) => t.startsWith("Screenshot gespeichert: "));
    // The program names a file below HOME from "~".
    const shownPath = toast.slice("Screenshot gespeichert: ".length);
    expect(shownPath).toMatch(/^~\/Screenshots\/zarnwick-nacht-blau-gr-n-\d{8}-\d{6}\.png$/);
    const path = home.home + shownPath.slice(1);
    expect(existsSync(path)).toBe(true);

    // What the shell handed the screenshot, and the character width of its font in this page.
    const shown = await session!.driver.executeScript<{ input: ScreenshotInput; sampleData: boolean; charWidth: number }>(
      controllerScript(`const s = controller.state;
        const input = {
          design: s.design,
          distroLogoText: s.distroLogoText,
          fastfetchModules: Array.isArray(s.catalogue?.fastfetch_modules) ? s.catalogue.fastfetch_modules : [],
          values: null,
          identity: s.identity,
        };
        const size = Math.min(32, Math.max(8, s.design.fontSize));
        const font = size + 'px "' + s.design.fontFamily + '", ui-monospace, monospace';
        const ctx = document.createElement("canvas").getContext("2d");
        ctx.font = font;
        return { input, sampleData: s.sampleData, charWidth: ctx.measureText("M").width };`),
    );
    const design = shown.input.design as WorkingDesign;
    expect([design.name, design.bg, design.fontFamily, design.fontSize]).toEqual([NAME, "#203040", "DejaVu Sans Mono", 15]);
    expect(shown.charWidth).toBeGreaterThan(0);

    // The shown values as the shell builds them: the machine's unless sample data is on.
    const model = screenshotModel({ ...shown.input, values: machineValues(shown.input.identity, shown.sampleData) });
    const lineHeight = Math.round(1.4 * 15);
    const logoColumns = model.logo ? Math.max(...model.logo.lines.map((l) => [...l].length)) : 0;
    const rowColumns = Math.max(0, ...model.sysinfo.map(columns));
    const gap = model.logo && rowColumns > 0 ? 3 : 0;
    const rows = Math.max(model.logo?.lines.length ?? 0, model.sysinfo.length);
    const width = Math.ceil(2 * 28 + Math.max(logoColumns + gap + rowColumns, columns(model.prompt), 40) * shown.charWidth);
    const height = 2 * 28 + (rows > 0 ? rows * lineHeight + lineHeight : 0) + lineHeight;
    expect(rows).toBeGreaterThan(0);

    const identify = spawnSync("identify", ["-format", "%m %w %h", path], { encoding: "utf8" });
    expect(identify.stderr).toBe("");
    expect(identify.stdout).toBe(`PNG ${2 * width} ${2 * height}`);

    const png = PNG.sync.read(readFileSync(path));
    // Left margin, halfway down, and the top margin's middle: away from the frame and any text.
    expect(pixel(png, 2 * 14, png.height >> 1)).toEqual([0x20, 0x30, 0x40, 255]);
    expect(pixel(png, png.width >> 1, 2 * 14)).toEqual([0x20, 0x30, 0x40, 255]);
    // Kept beside the window's pictures for a look.
    copyFileSync(path, join(outDir(), "screenshot.saved.png"));
    await session!.screenshot("after-save");
  });
});
