// The real window with the real backend: a HOME holding Debian's example kitty.conf with its
// colour and font lines set to the user's own values; the page's calls reach the commands.
import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildWorkingDesign, machineValues } from "../src/design";
import { OWN_KITTY, Session, TempHome, cssRgb, kittySettings, ownKittyConf, paintedPixels, pixel } from "./harness";

describe("the window under automation", () => {
  const home = new TempHome();
  const kitty = ownKittyConf();
  const settings = kittySettings(kitty);
  let session: Session;

  beforeAll(async () => {
    home.write(".config/kitty/kitty.conf", kitty);
    session = await Session.start("window", home);
  });

  afterAll(async () => {
    const nothingLeft = await session?.stop();
    home.remove();
    expect(nothingLeft).toBe(true);
  });

  it("names the program to the driver and drives the page it loaded itself", async () => {
    const capabilities = await session.driver.getCapabilities();
    expect(capabilities.getBrowserName()).toBe("Zarnwick");
    expect(capabilities.getBrowserVersion()).toBe("1.5.1");
    expect(await session.driver.getCurrentUrl()).toBe("zarnwick://localhost/index.html");
    expect(await session.driver.getTitle()).toBe("Zarnwick");
    expect(await session.driver.executeScript("return navigator.webdriver")).toBe(true);
    const mounted = await session.driver.executeScript<boolean>(
      `return Object.keys(document.getElementById("root") ?? {}).some((k) => k.startsWith("__reactContainer"))`,
    );
    expect(mounted).toBe(true);
  });

  it("paints the page: the body's colour where nothing else is drawn", async () => {
    const background = cssRgb(await session.driver.executeScript<string>("return getComputedStyle(document.body).backgroundColor"));
    const png = await session.screenshot("start");
    const size = await session.driver.executeScript<number[]>("return [innerWidth, innerHeight]");
    expect([png.width, png.height]).toEqual(size);
    expect(paintedPixels(png)).toBeGreaterThan((png.width * png.height) / 2);
    expect(pixel(png, png.width - 2, png.height - 2)).toEqual([...background, 255]);
  });

  it("reads the terminal's colours and font from the user's kitty.conf", async () => {
    expect(Object.fromEntries(Object.keys(OWN_KITTY).map((k) => [k, settings.get(k)]))).toEqual(OWN_KITTY);
    const view = await session.value<Record<string, unknown>>("v2_read_terminal_colors", { terminalId: "kitty" });
    expect(view.terminal_id).toBe("kitty");
    expect(view.config_found).toBe(true);
    expect(view.live_bg).toBe(settings.get("background"));
    expect(view.live_fg).toBe(settings.get("foreground"));
    expect(view.live_font_family).toBe(settings.get("font_family"));
    expect(view.live_font_size).toBe(Number(settings.get("font_size")));
    // The page's record of that reply: with no draft values, the file's own.
    const capabilities = await session.value("v2_get_terminal_capabilities", { terminalId: "kitty" });
    const record = buildWorkingDesign(view, capabilities, { id: "live", name: "Live" });
    expect(record.terminalId).toBe("kitty");
    expect([record.bg, record.fg]).toEqual([settings.get("background"), settings.get("foreground")]);
    expect([record.fontFamily, record.fontSize]).toEqual([settings.get("font_family"), Number(settings.get("font_size"))]);
  });

  it("shows the machine's own user and host in the preview values", async () => {
    const identity = await session.value<Record<string, unknown>>("v2_get_preview_identity");
    const user = execFileSync("id", ["-un"], { encoding: "utf8" }).trim();
    const host = execFileSync("hostname", { encoding: "utf8" }).trim();
    expect(identity.user).toBe(user);
    expect(identity.host).toBe(host);
    const machine = machineValues(identity, false);
    expect(machine?.user).toBe(user);
    expect(machine?.host).toBe(host);
    expect(machine?.userHost).toBe(`${user}@${host}`);
  });

  it("ends the program when the driver ends its session", async () => {
    expect(await session.quit()).toBe(true);
  });
});
