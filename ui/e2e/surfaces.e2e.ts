// The page's finished surfaces in the real window at 1024 × 700: toasts and the error strip in a
// box of their own above everything, the "Mehr" menu inside the window below the header, and the
// page's own look on the gallery's filters, the logo zone's fields and the preview's title bar.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession } from "./harness";
import { controllerScript, page } from "./page";

/** Relative luminance of a CSS rgb() colour. */
const LUMINANCE = `const lum = (css) => {
  const [r, g, b] = css.match(/[\\d.]+/g).slice(0, 3).map(Number).map((v) => v / 255)
    .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const contrast = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };`;

describe("the page's surfaces at 1024 × 700", () => {
  const home = new TempHome();
  let session: Session;
  const p = page(() => session);
  const box = (css: string) =>
    p.script<{ top: number; bottom: number; left: number; right: number; background: string; z: string } | null>(
      `const el = document.querySelector(arguments[0]);
       if (!el) return null;
       const r = el.getBoundingClientRect(), s = getComputedStyle(el);
       return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, background: s.backgroundColor, z: s.zIndex };`,
      css,
    );

  beforeAll(async () => {
    session = await Session.start("surfaces", home);
    await p.started();
    await session.driver.manage().window().setRect({ width: 1024, height: 700 });
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("draws the gallery's chosen filter readable", async () => {
    await p.click("#gallery-screen [data-filter=light]");
    const [ratio, pressed] = await p.script<[number, string]>(
      `${LUMINANCE}
       const b = document.querySelector("#gallery-screen [data-filter=light]");
       const s = getComputedStyle(b);
       return [contrast(s.color, s.backgroundColor), b.getAttribute("aria-pressed")];`,
    );
    await session.screenshot("gallery-filter");
    await p.click("#gallery-screen [data-filter=all]");
    expect(pressed).toBe("true");
    expect(ratio).toBeGreaterThan(4.5);
  });

  it("shows a toast and the error strip in boxes above the page, clear of the bottom bar", async () => {
    await p.script(`document.querySelector('#gallery-grid [data-preset-id="tokyo-slate"]').scrollIntoView({ block: "center" })`);
    await p.openPresetCard("tokyo-slate");
    await p.script(controllerScript(`controller.showToast("Angewendet. Kitty: 3 Dateien geschrieben, Sicherung angelegt."); controller.handleError("Die Datei konnte nicht gelesen werden.");`));
    await p.waitFor("#toast.zw-toast:not(.empty)");
    await p.waitFor(".zw-error-toast");
    await session.screenshot("toast-and-error");
    const toast = (await box("#toast"))!;
    const error = (await box(".zw-error-toast"))!;
    await p.script("document.querySelector('.zw-error-toast button').click()");
    const bar = (await box("#bottom-bar"))!;
    const live = await p.script<string[]>("const t = document.getElementById('toast'); return [t.getAttribute('role'), t.getAttribute('aria-live')]");
    expect(live).toEqual(["status", "polite"]);
    for (const shown of [toast, error]) {
      expect(shown.background).not.toBe("rgba(0, 0, 0, 0)");
      expect(Number(shown.z)).toBeGreaterThan(30);
    }
    expect(error.bottom).toBeLessThanOrEqual(bar.top);
    expect(toast.bottom).toBeLessThanOrEqual(error.top);
    // The toast lets clicks through to what lies under it.
    expect(await p.script<string>("return getComputedStyle(document.getElementById('toast')).pointerEvents")).toBe("none");
  });

  it("opens the Mehr menu inside the window, below the header, every entry reachable", async () => {
    await p.click("#canvas-screen:not(.hidden) #btn-more-menu");
    await p.waitFor("#more-menu");
    await session.screenshot("more-menu");
    const menu = (await box("#more-menu"))!;
    const header = (await box("#canvas-screen .zw-canvas-header"))!;
    expect(menu.top).toBeGreaterThanOrEqual(header.bottom);
    expect(menu.bottom).toBeLessThanOrEqual(700);
    const unreachable = await p.script<string[]>(
      `const list = document.getElementById("more-menu");
       return [...list.querySelectorAll("button")].filter((b) => {
         b.scrollIntoView({ block: "nearest" });
         const r = b.getBoundingClientRect();
         const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
         return !(hit && (hit === b || b.contains(hit)));
       }).map((b) => b.textContent);`,
    );
    await p.escape();
    expect(unreachable).toEqual([]);
  });

  it("draws the logo zone's fields dark with their whole placeholder, and a long name on one title line", async () => {
    await p.script(controllerScript(`controller.setActiveZone("logo");`));
    const search = await p.waitFor('#canvas-screen [data-setting-id="logo.distroPick"] input[type=search]');
    await p.script(
      controllerScript(`controller.store.set({ design: { ...controller.state.design, name: "Ein sehr langer Entwurfsname für den dunklen Abend im Büro" } });`),
    );
    await session.screenshot("logo-zone-long-name");
    const lines = await p.script<number>(
      `const bar = document.querySelector("#term-inner .title-bar");
       return Math.round(bar.offsetHeight / parseFloat(getComputedStyle(bar).lineHeight));`,
    );
    const field = await p.script<{ background: string; fits: boolean }>(
      `${LUMINANCE}
       const input = arguments[0];
       const probe = document.createElement("span");
       probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font:" + getComputedStyle(input).font;
       probe.textContent = input.placeholder;
       document.body.append(probe);
       const s = getComputedStyle(input);
       const room = input.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
       const fits = probe.getBoundingClientRect().width <= room;
       probe.remove();
       return { background: String(lum(s.backgroundColor)), fits };`,
      search,
    );
    expect(Number(field.background)).toBeLessThan(0.05);
    expect(field.fits).toBe(true);
    const selects = await p.script<number[]>(
      `${LUMINANCE} return [...document.querySelectorAll("#canvas-screen .zw-zone-panel select")].map((s) => lum(getComputedStyle(s).backgroundColor));`,
    );
    expect(selects.length).toBeGreaterThan(0);
    for (const l of selects) expect(l).toBeLessThan(0.05);
    expect(lines).toBe(1);
  });
});
