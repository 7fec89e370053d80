// The window zone and the font zone in the real window, through their own controls: a background
// image picked as PNG and WebP and a GIF refused, wallpaper colours through gsettings and
// matugen, the readability note and its repair, a font family from fc-list, and the glyph check
// against DejaVu Sans Mono and a small symbol font made for the test.
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { By, type WebElement } from "selenium-webdriver";
import { Session, TempHome, endSession, pixelsNear } from "./harness";
import { page } from "./page";

const KITTY_PNG = "/usr/share/icons/hicolor/256x256/apps/kitty.png";
const TEST_FONT = "Zarnwick Probe Nerd Font Mono";
const WALL_BG = "#1b2b34";
const WALL_FG = "#d8dee9";

// A monospace font with the symbol code points the glyph check and the symbol-font probe ask for.
const FONT_SCRIPT = `
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
cps = [0x20] + list(range(0x41, 0x5B)) + [0xE0A0, 0xE0B0, 0xF015, 0xF121, 0xF313]
names = [".notdef"] + ["u%04X" % c for c in cps]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({c: "u%04X" % c for c in cps})
def box():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0)); pen.lineTo((100, 700)); pen.lineTo((500, 700)); pen.lineTo((500, 0)); pen.closePath()
    return pen.glyph()
fb.setupGlyf({n: box() for n in names})
fb.setupHorizontalMetrics({n: (600, 100) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": sys.argv[2], "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
fb.setupPost(isFixedPitch=1)
fb.save(sys.argv[1])
`;

/** WCAG contrast of two "#rrggbb" colours. */
function contrast(a: string, b: string): number {
  const lum = (hex: string) => {
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255).map((c) =>
      c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4,
    );
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

function run(program: string, args: string[], env?: NodeJS.ProcessEnv): void {
  const done = spawnSync(program, args, { encoding: "utf8", env, timeout: 60_000 });
  if (done.status !== 0) throw new Error(`${program} ${args.join(" ")}: ${done.stderr || done.status}`);
}

/** A HOME that says it runs GNOME, with gsettings' and matugen's answers on disk. */
class DesktopHome extends TempHome {
  readonly gsettings = join(this.root, "gsettings");
  readonly matugen = join(this.root, "matugen.json");
  override env(): NodeJS.ProcessEnv {
    return { ...super.env(), XDG_CURRENT_DESKTOP: "GNOME", FAKE_GSETTINGS_DIR: this.gsettings, FAKE_MATUGEN_JSON: this.matugen };
  }
}

const IMAGE_INPUT = "[data-setting-id='window.backgroundImage'] input[type=file]";

describe("window and font zones", () => {
  const home = new DesktopHome();
  home.write(".config/kitty/kitty.conf", "font_family DejaVu Sans Mono\n");
  const pictures = join(home.root, "bilder");
  mkdirSync(pictures, { recursive: true });
  const png = join(pictures, "kitty.png");
  const webp = join(pictures, "kitty.webp");
  const gif = join(pictures, "kitty.gif");
  let session: Session;
  const p = page(() => session);

  const view = () => session.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
  const openZone = async (zone: string) => {
    await p.click(`.zw-stepbar [data-step=${zone}]`);
    await p.waitFor(`[data-testid=inspector-frame][data-zone-id=${zone}]`);
  };
  const tab = async (advanced: boolean) =>
    p.click(`[data-testid=inspector-frame] .zw-inspector-tabs [role=tab]:nth-child(${advanced ? 2 : 1})`);

  /** Replaces a colour field's hex text and commits it with Enter. */
  async function typeColour(setting: string, hex: string): Promise<void> {
    const field = await p.find(`[data-setting-id='${setting}'] .zw-color-hex`);
    await session.driver.executeScript("arguments[0].select();", field);
    await field.sendKeys(hex, "\n");
  }

  /** Takes the picture; the preview in it shows text in the draft's foreground colour. */
  const shootPreview = async (name: string) => {
    const fg = String((await view()).draft_fg);
    const picture = await session.screenshot(name);
    const rgb = [1, 3, 5].map((i) => parseInt(fg.slice(i, i + 2), 16));
    expect(await pixelsNear(picture, p.find("#terminal-canvas"), rgb), `${name}: no text drawn in ${fg}`).toBeGreaterThan(0);
  };

  const imagePath = async () => {
    const image = (await view()).draft_background_image as Record<string, unknown> | null;
    return image && typeof image === "object" ? String(image.path ?? "") : String(image ?? "");
  };

  beforeAll(async () => {
    copyFileSync(KITTY_PNG, png);
    run("cwebp", ["-quiet", "-q", "80", KITTY_PNG, "-o", webp]);
    run("convert", [KITTY_PNG, gif]);
    // The wallpaper GNOME reports and the scheme matugen derives from it.
    mkdirSync(home.gsettings, { recursive: true });
    writeFileSync(join(home.gsettings, "picture-uri"), `'file://${png}'\n`);
    const scheme = (hex: string) => ({ dark: { color: hex }, light: { color: hex }, default: { color: hex } });
    const colors: Record<string, unknown> = {};
    for (const name of ["primary", "error", "on_primary", "secondary_container", "on_secondary_container", "outline",
      "secondary", "tertiary", "surface_container", "on_surface"]) colors[name] = scheme("#88c0d0");
    colors.background = scheme(WALL_BG);
    colors.on_background = scheme(WALL_FG);
    writeFileSync(home.matugen, JSON.stringify({ colors, base16: {} }));
    // The symbol font in the HOME's own font folder, known to fontconfig before the window starts.
    const fonts = join(home.data, "fonts");
    mkdirSync(fonts, { recursive: true });
    run("/usr/bin/python3", ["-c", FONT_SCRIPT, join(fonts, "zarnwick-probe.ttf"), TEST_FONT]);
    run("fc-cache", ["-f", fonts], home.env());

    session = await Session.start("zonesWindowFont", home);
    await p.started();
    const catalogue = await session.value<{ presets: Record<string, unknown>[] }>("v2_get_catalog");
    const preset = catalogue.presets.find((x) => x.terminal === "kitty" || x.terminal === undefined) ?? catalogue.presets[0]!;
    await p.openPresetCard(String(preset.id));
    await openZone("background");
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("takes the kitty PNG as background image: thumbnail, preview layer and the stored path", async () => {
    await p.choose(IMAGE_INPUT, png);
    await p.waitText("#toast", (t) => t === "Hintergrundbild gesetzt");
    await p.waitFor("[data-setting-id='window.backgroundImage'] img.zw-bg-thumb");
    await p.waitFor(".bg-image-layer");
    const stored = await imagePath();
    expect(stored.endsWith(".png")).toBe(true);
    expect(existsSync(stored)).toBe(true);
  });

  it("takes a WebP made from it and refuses a GIF before any command", async () => {
    await p.choose(IMAGE_INPUT, webp);
    await session.driver.wait(async () => (await imagePath()).endsWith(".webp"), 20_000, "the WebP did not reach the draft");
    expect(existsSync(await imagePath())).toBe(true);
    await p.waitFor("img.zw-bg-thumb");
    await session.screenshot("window.de");

    const before = await imagePath();
    await p.watchCalls();
    await p.choose(IMAGE_INPUT, gif);
    await p.waitText("[data-setting-id='window.backgroundImage'] [role=alert]", (t) => t === "Nur PNG-, JPG- und WebP-Bilder sind möglich.");
    const sent = await p.calls();
    expect(sent.filter((c) => c.includes("background_image"))).toEqual([]);
    expect(await imagePath()).toBe(before);
  });

  it("takes the wallpaper's colours through gsettings and matugen", async () => {
    await tab(true);
    await p.clickButton("[data-setting-id='window.wallpaper']", "Aus aktuellem Wallpaper");
    await p.waitText("#toast", (t) => t === "Wallpaper-Farben übernommen");
    const v = await view();
    expect([String(v.draft_bg).toLowerCase(), String(v.draft_fg).toLowerCase()]).toEqual([WALL_BG, WALL_FG]);
    const log = spawnSync("cat", [home.env().FAKE_LOG!], { encoding: "utf8" }).stdout;
    expect(log).toContain("gsettings get org.gnome.desktop.background picture-uri");
    expect(log).toContain(`matugen image ${png}`);
    await tab(false);
  });

  it("lists the weak main text and repairs it to at least 7 : 1", async () => {
    await typeColour("window.background", "#ffffff");
    await typeColour("window.foreground", "#777777");
    const warning = await p.waitText("[data-testid=contrast-note] .zw-zone-warning", (t) => t.includes("Haupttext (4,4 : 1)"));
    expect(warning.startsWith("Schwer lesbar: ")).toBe(true);
    await p.clickButton("[data-testid=contrast-note]", "Alle Kontraste verbessern");
    await p.waitText("#toast", (t) => t === "Kontraste verbessert");
    const v = await view();
    expect(String(v.draft_bg).toLowerCase()).toBe("#ffffff");
    expect(contrast(String(v.draft_bg), String(v.draft_fg))).toBeGreaterThanOrEqual(7);
  });

  const FAMILY_SELECT = "[data-setting-id='fontCursor.fontFamily'] select";
  async function chooseFamily(family: string): Promise<void> {
    const select = await p.find(FAMILY_SELECT);
    await session.driver.wait(async () => (await select.findElements(By.css("option"))).length > 2, 20_000, "no font list");
    let option: WebElement | undefined;
    for (const o of await select.findElements(By.css("option"))) if ((await o.getAttribute("value")) === family) option = o;
    expect(option, `${family} is not offered`).toBeDefined();
    await option!.click();
    await session.driver.wait(async () => String((await view()).draft_font_family) === family, 20_000, `${family} did not reach the draft`);
  }
  const glyphCheck = async () => {
    await tab(true);
    await p.clickButton("[data-setting-id='fontCursor.glyphCheck']", "Nerd-Font-Symbole prüfen");
    const text = await p.waitText("[data-testid=glyph-result]", (t) => t !== "");
    await tab(false);
    return text;
  };

  it("puts a family from fc-list into the draft and checks its symbol glyphs", async () => {
    await openZone("font-cursor");
    const listed = spawnSync("fc-list", [":spacing=mono", "family"], { encoding: "utf8", env: home.env() }).stdout;
    const family = ["Hack", "DejaVu Sans Mono"].find((f) => listed.split("\n").some((l) => l.split(",").includes(f)))!;
    expect(family).toBeDefined();
    await chooseFamily(family);
    if (family !== "DejaVu Sans Mono") await chooseFamily("DejaVu Sans Mono");
    expect((await glyphCheck()).startsWith("Symbole evtl. unvollständig.")).toBe(true);

    await chooseFamily(TEST_FONT);
    expect(await glyphCheck()).toBe(`„${TEST_FONT}“ unterstützt Nerd-Font-Symbole.`);
    // The test font draws every glyph as a box: the pictures show a readable family.
    await chooseFamily("DejaVu Sans Mono");
    expect(await p.find(FAMILY_SELECT).getAttribute("value")).toBe("DejaVu Sans Mono");
    await shootPreview("font.de");
  });

  it("shows no missing-font warning in the symbol browser with the test font installed", async () => {
    await tab(true);
    await p.click("[data-setting-id='fontCursor.symbolBrowse'] button");
    await p.waitText("[data-testid=symbol-picker] .zw-sympick-status", (t) => t.startsWith("Beliebte Symbole."));
    expect(await p.present("[data-testid=symbol-picker] .zw-sympick-nofont")).toBe(false);
    await p.escape();
    await p.waitGone("[data-testid=symbol-picker]");
    await tab(false);
  });

  it("draws both zones in English", async () => {
    await p.click("#canvas-screen [data-testid=language-toggle]");
    await openZone("background");
    await p.waitFor("img.zw-bg-thumb");
    await p.waitText("[data-setting-id='window.backgroundImage'] .zw-zone-label", (t) => t === "Background image");
    expect(await session.driver.executeScript<number>("return document.querySelector('img.zw-bg-thumb').naturalWidth")).toBeGreaterThan(0);
    await shootPreview("window.en");
    await openZone("font-cursor");
    await p.waitText("[data-setting-id='fontCursor.fontFamily'] .zw-zone-label", (t) => t === "Font family");
    await shootPreview("font.en");
  });
});
