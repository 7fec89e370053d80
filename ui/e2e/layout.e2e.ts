// The workbench laid out in the real window at the sizes users have, from the window's minimum
// up, in both languages, over every preset with each zone's inspector open in turn: the preview
// stays inside its column, every control of the inspector and the bars can be hit where it is
// drawn, and all five steps show on one line each. One script call checks one state.
import { appendFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, outDir } from "./harness";
import { page } from "./page";

const SIZES: [number, number][] = [
  [900, 600],
  [1024, 700],
  [1280, 800],
  [1920, 1080],
];
const PRESETS = [
  "nordic-ember", "tokyo-slate", "gruv-amber", "mint-void", "catppuccin-mocha",
  "catppuccin-latte", "solarized-light", "warm-paper", "retro-crt-amber",
];
const ZONES = [null, "background", "font-cursor", "logo", "sysinfo", "prompt"] as const;

interface StateReport {
  /** Preview elements whose visible part lies over another column. */
  overlaps: string[];
  /** Controls whose centre hits something else. */
  covered: string[];
  /** Steps or the real-terminal button not shown whole, not on one line or not hittable. */
  steps: string[];
  controls: number;
}

// The visible part of an element is its box cut by every ancestor that clips; what is scrolled
// out of the preview's own frame is not over anything.
const CHECK_STATE = `
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => {
  const name = (el) => {
    const text = (el.getAttribute("aria-label") || el.textContent || "").trim().replace(/\\s+/g, " ").slice(0, 40);
    return el.tagName.toLowerCase() + (el.id ? "#" + el.id : "") + (el.dataset.testid ? "[" + el.dataset.testid + "]" : "") + " " + JSON.stringify(text);
  };
  const visible = (el) => {
    let r = el.getBoundingClientRect();
    let box = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    for (let a = el.parentElement; a && a !== document.documentElement; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.overflowX === "visible" && s.overflowY === "visible" && s.clipPath === "none") continue;
      const c = a.getBoundingClientRect();
      box = { left: Math.max(box.left, c.left), top: Math.max(box.top, c.top), right: Math.min(box.right, c.right), bottom: Math.min(box.bottom, c.bottom) };
    }
    return box;
  };
  const meets = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
  const overlaps = [];
  const columns = [".zw-explorer", ".zw-zone-panel", ".zw-stepbar", "#bottom-bar", ".zw-canvas-header"]
    .map((css) => [css, document.querySelector("#canvas-screen " + css)]).filter(([, el]) => el);
  for (const el of document.querySelectorAll("#terminal-canvas *")) {
    const box = visible(el);
    // Out of sight: cut away by its frame, or the keyboard's 1 px window button while unfocused.
    if (box.right - box.left <= 1 || box.bottom - box.top <= 1) continue;
    for (const [css, col] of columns) if (meets(box, col.getBoundingClientRect())) { overlaps.push(name(el) + " over " + css); break; }
    if (overlaps.length > 20) break;
  }
  const hits = (el) => {
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit !== null && (hit === el || el.contains(hit) || (hit.control === el) || (el.labels && [...el.labels].some((l) => l === hit || l.contains(hit))));
  };
  const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden" && !el.closest("[hidden]") &&
    !(el.closest("details:not([open])") && !el.closest("summary"));
  const covered = [];
  const controls = [...document.querySelectorAll(
    ["#canvas-screen .zw-zone-panel", "#bottom-bar", ".zw-canvas-header"].map((w) =>
      ["button", "input:not([type=hidden]):not([type=file])", "select", "textarea", "[role=tab]", "[role=switch]", "[role=slider]", "[tabindex='0']"]
        .map((c) => w + " " + c).join(",")).join(","))].filter(shown);
  for (const el of controls) {
    el.scrollIntoView({ block: "nearest", inline: "nearest" });
    const r = el.getBoundingClientRect();
    if (r.width < 2 || r.height < 2) continue;
    if (!hits(el)) {
      const r2 = el.getBoundingClientRect();
      const hit = document.elementFromPoint(r2.left + r2.width / 2, r2.top + r2.height / 2);
      covered.push(name(el) + " under " + (hit ? name(hit) : "nothing"));
    }
  }
  const panel = document.querySelector("#canvas-screen .zw-zone-panel");
  if (panel) panel.scrollTop = 0;
  const steps = [];
  const entries = [...document.querySelectorAll("#canvas-screen .zw-stepbar [data-step]"), document.querySelector("#canvas-screen .zw-real-terminal")];
  if (entries.length !== 6 || entries.some((e) => !e)) steps.push("found " + entries.filter(Boolean).length + " of 6");
  for (const el of entries.filter(Boolean)) {
    const r = el.getBoundingClientRect();
    const v = visible(el);
    const whole = Math.abs(v.left - r.left) < 1 && Math.abs(v.right - r.right) < 1 && r.left >= 0 && r.right <= innerWidth && r.width > 0;
    const line = parseFloat(getComputedStyle(el).lineHeight) || 20;
    const label = el.querySelector(".zw-step-label") || el;
    const lines = [...label.getClientRects()].length;
    const oneLine = lines === 1 && label.getBoundingClientRect().height < line * 1.6;
    if (!whole) steps.push(name(el) + " not whole");
    if (!oneLine) steps.push(name(el) + " not on one line");
    if (!hits(el)) steps.push(name(el) + " covered");
  }
  done({ overlaps, covered, steps, controls: controls.length });
}));`;

// Every control of the given parts hit at its centre (each scrolled into view first), the bottom
// bar's summary whole, and the design name whole or at least 12 characters wide.
const CHECK_CONTROLS = `
const [within, done] = [arguments[0], arguments[arguments.length - 1]];
requestAnimationFrame(() => requestAnimationFrame(() => {
  const name = (el) => {
    const text = (el.getAttribute("aria-label") || el.textContent || "").trim().replace(/\\s+/g, " ").slice(0, 40);
    return el.tagName.toLowerCase() + (el.id ? "#" + el.id : "") + (el.dataset.testid ? "[" + el.dataset.testid + "]" : "") + " " + JSON.stringify(text);
  };
  const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden" && !el.closest("[hidden]");
  const faults = [];
  const controls = [...document.querySelectorAll(within.map((w) =>
    ["button", "input:not([type=hidden]):not([type=file])", "select", "[role=tab]", "[role=switch]", "[tabindex='0']"]
      .map((c) => w + " " + c).join(",")).join(","))].filter(shown);
  for (const el of controls) {
    el.scrollIntoView({ block: "nearest", inline: "nearest" });
    const r = el.getBoundingClientRect();
    if (r.width < 2 || r.height < 2) { faults.push(name(el) + " has no size"); continue; }
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (!(hit && (hit === el || el.contains(hit)))) faults.push(name(el) + " under " + (hit ? name(hit) : "nothing"));
  }
  const cut = (el) => el.scrollWidth > el.clientWidth + 1;
  const summary = document.querySelector("#canvas-screen:not(.hidden) .zw-bottom-summary");
  if (summary && cut(summary)) faults.push("summary cut: " + summary.clientWidth + " of " + summary.scrollWidth + " px");
  const designName = document.querySelector("#canvas-screen:not(.hidden) [data-testid=header-design-name]");
  if (designName && cut(designName)) {
    const context = document.createElement("canvas").getContext("2d");
    context.font = getComputedStyle(designName).font;
    const twelve = context.measureText(designName.textContent.slice(0, 12)).width;
    if (designName.clientWidth < twelve) faults.push("design name " + designName.clientWidth + " px, 12 characters need " + Math.ceil(twelve));
  }
  done({ faults, controls: controls.length });
}));`;

// Every boxed sysinfo block of the gallery's cards and its hero: the rules as wide as the rows,
// each right edge in the rules' last column (a box of corners only has none; its rows stay
// within); and no element of the gallery's hero that scrolls sideways.
const CHECK_GALLERY_BOXES = `
const faults = [];
const widthOf = (el) => { const r = document.createRange(); r.selectNodeContents(el); return r.getBoundingClientRect(); };
const EDGES = /[│┃║]$/;
const cards = [...document.querySelectorAll("#gallery-screen:not(.hidden) [data-testid^=preset-card-]")];
for (const card of cards) {
  const box = card.querySelector(".zw-card-boxed");
  if (!box) continue;
  const lines = [...box.children];
  const top = widthOf(lines[0]).right, bottom = widthOf(lines.at(-1)).right;
  const id = card.dataset.testid + (card.closest("[data-testid=gallery-hero]") ? " (hero)" : "");
  if (Math.abs(top - bottom) > 1) faults.push(id + ": rules end at " + top.toFixed(1) + " and " + bottom.toFixed(1));
  for (const row of lines.slice(1, -1)) {
    const right = widthOf(row).right;
    const text = row.textContent;
    if (EDGES.test(text) ? Math.abs(right - top) > 1 : right > top + 1)
      faults.push(id + ": row " + JSON.stringify(text.trim()) + " ends at " + right.toFixed(1) + ", the rule at " + top.toFixed(1));
  }
}
const hero = document.querySelector("#gallery-screen:not(.hidden) [data-testid=gallery-hero]");
for (const el of hero ? [hero, ...hero.querySelectorAll("*")] : []) {
  const s = getComputedStyle(el);
  if ((s.overflowX === "auto" || s.overflowX === "scroll") && el.scrollWidth > el.clientWidth + 1)
    faults.push("hero scrolls sideways: " + el.className + " " + el.scrollWidth + " of " + el.clientWidth + " px");
}
return { faults, cards: cards.length };`;

// The canvas preview at its size: nothing in it scrolls sideways.
const CHECK_CANVAS_SCROLL = `
const faults = [];
const canvas = document.querySelector("#terminal-canvas");
for (let el = canvas; el && el !== document.body; el = el.parentElement) {
  const s = getComputedStyle(el);
  if ((s.overflowX === "auto" || s.overflowX === "scroll") && el.scrollWidth > el.clientWidth + 1)
    faults.push((el.id || el.className) + " " + el.scrollWidth + " of " + el.clientWidth + " px");
}
for (const el of canvas ? canvas.querySelectorAll("*") : []) {
  const s = getComputedStyle(el);
  if ((s.overflowX === "auto" || s.overflowX === "scroll") && el.scrollWidth > el.clientWidth + 1)
    faults.push(el.className + " " + el.scrollWidth + " of " + el.clientWidth + " px");
}
return faults;`;

describe.each(["de", "en"])("the workbench laid out in %s", (language) => {
  const home = new TempHome();
  let session: Session;
  const p = page(() => session);
  const size = async (width: number, height: number) => {
    await session.driver.manage().window().setRect({ width, height });
    await session.driver.wait(
      async () => (await p.script<number[]>("return [innerWidth, innerHeight]")).join("x") === `${width}x${height}`,
      10_000,
      `the window did not become ${width} × ${height}`,
    );
  };

  beforeAll(async () => {
    session = await Session.start(`layout-${language}`, home);
    await p.started();
    if (language === "en") {
      await p.script("localStorage.setItem('zarnwick.language', 'en')");
      await p.reload();
    }
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  it("shows the gallery at every size with the nine presets", async () => {
    await p.waitFor("#gallery-grid [data-preset-id]");
    const ids = await p.script<string[]>(
      "return [...document.querySelectorAll('#gallery-grid [data-preset-id]')].map((c) => c.dataset.presetId)",
    );
    expect(ids).toEqual(PRESETS);
    for (const [w, h] of SIZES) {
      await size(w, h);
      await session.screenshot(`gallery-${w}x${h}`);
    }
  });

  it.each(PRESETS)("keeps %s's preview in its column and every control reachable at every size", async (preset) => {
    const faults: string[] = [];
    let states = 0;
    await size(1280, 800);
    // A click makes the card the hero, whose button opens it: a double click can miss when the
    // new hero moves the grid between its two clicks.
    await p.click(`#gallery-screen:not(.hidden) #gallery-grid [data-preset-id="${preset}"]`);
    await p.waitFor(`#gallery-screen [data-testid=gallery-hero][data-preset-id="${preset}"]`);
    await p.click("#gallery-screen:not(.hidden) #gallery-open-hero");
    // A load the page refused shows its reason in the error strip: the test says it.
    await session.driver.wait(
      () => p.script<boolean>("return !!document.querySelector('#canvas-screen:not(.hidden), .zw-error-toast')"),
      30_000,
      `${preset} did not open`,
    );
    expect(await p.script<string | null>("return document.querySelector('.zw-error-toast-text')?.textContent ?? null")).toBeNull();
    await p.waitFor("#canvas-screen:not(.hidden)");
    await p.waitFor("#terminal-canvas");
    for (const [w, h] of SIZES) {
      await size(w, h);
      for (const zone of ZONES) {
        if (zone === null) {
          if (await p.present("#canvas-screen .zw-inspector")) await p.script("document.querySelector('#canvas-screen .zw-inspector-close').click()");
          await p.waitGone("#canvas-screen .zw-inspector");
        } else {
          // A step the driver cannot click is a fault of its own; the check goes on behind it.
          const step = await p.find(`#canvas-screen .zw-stepbar [data-step="${zone}"]`);
          await step.click().catch(async (error: unknown) => {
            faults.push(`${w}x${h}: step ${zone} cannot be clicked (${String(error).split("\n")[0]})`);
            await p.script("arguments[0].click()", step);
          });
          await p.waitFor(`#canvas-screen .zw-inspector[data-zone-id="${zone}"]`);
        }
        const report = await session.driver.executeAsyncScript<StateReport>(CHECK_STATE);
        const state = `${w}x${h} ${zone ?? "overview"}`;
        for (const list of [report.overlaps, report.covered, report.steps]) for (const f of list) faults.push(`${state}: ${f}`);
        await session.screenshot(`${preset}-${w}x${h}-${zone ?? "overview"}`);
        ++states;
      }
    }
    await p.backToGallery();
    appendFileSync(join(outDir(), `layout-${language}.faults.txt`), faults.map((f) => `${preset} ${f}\n`).join(""));
    expect(states).toBe(SIZES.length * ZONES.length);
    expect(faults).toEqual([]);
  });

  it("draws the gallery's box art straight, keeps the previews from scrolling sideways and the More menu whole", async () => {
    const faults: string[] = [];
    for (const [w, h] of [[900, 600], [1280, 800], [1920, 1080]] as const) {
      await size(w, h);
      for (const preset of PRESETS) {
        await p.click(`#gallery-screen:not(.hidden) #gallery-grid [data-preset-id="${preset}"]`);
        await p.waitFor(`#gallery-screen [data-testid=gallery-hero][data-preset-id="${preset}"]`);
        const report = await p.script<{ faults: string[]; cards: number }>(CHECK_GALLERY_BOXES);
        if (report.cards < PRESETS.length) faults.push(`${w}x${h}: ${report.cards} cards drawn`);
        for (const f of report.faults) faults.push(`${w}x${h} ${preset}: ${f}`);
      }
    }
    await size(900, 600);
    for (const preset of PRESETS) {
      await p.click(`#gallery-screen:not(.hidden) #gallery-grid [data-preset-id="${preset}"]`);
      await p.waitFor(`#gallery-screen [data-testid=gallery-hero][data-preset-id="${preset}"]`);
      await p.click("#gallery-screen:not(.hidden) #gallery-open-hero");
      await p.waitFor("#canvas-screen:not(.hidden) #terminal-canvas");
      // The preview is fitted once it is drawn; what it shows then counts.
      await session.driver.wait(async () => (await p.script<string[]>(CHECK_CANVAS_SCROLL)).length === 0, 10_000).catch(() => undefined);
      for (const f of await p.script<string[]>(CHECK_CANVAS_SCROLL)) faults.push(`900x600 canvas ${preset}: ${f}`);
      if (preset === PRESETS[0]) {
        await p.click("#canvas-screen:not(.hidden) #btn-more-menu");
        const menu = await p.script<{ last: string; shown: boolean; scrolls: boolean }>(
          `const list = document.getElementById("more-menu");
           const items = [...list.querySelectorAll(".zw-menu-item")];
           const last = items.at(-1), r = last.getBoundingClientRect(), l = list.getBoundingClientRect();
           return { last: last.textContent, shown: r.top >= l.top && r.bottom <= l.bottom + 0.5 && r.bottom <= innerHeight,
                    scrolls: list.scrollHeight > list.clientHeight + 1 };`,
        );
        if (!menu.shown || menu.scrolls) faults.push(`900x600 More menu: last entry ${JSON.stringify(menu.last)} shown ${menu.shown}, list scrolls ${menu.scrolls}`);
        await p.escape();
      }
      await p.backToGallery();
    }
    appendFileSync(join(outDir(), `layout-${language}.faults.txt`), faults.map((f) => `gallery-boxes ${f}\n`).join(""));
    expect(faults).toEqual([]);
  });

  it("hits every gallery, header and bottom-bar control at its centre and keeps the design name readable", async () => {
    const faults: string[] = [];
    const check = async (state: string, within: string[]) => {
      const report = await session.driver.executeAsyncScript<{ faults: string[]; controls: number }>(CHECK_CONTROLS, within);
      if (report.controls === 0) faults.push(`${state}: no controls found`);
      for (const f of report.faults) faults.push(`${state}: ${f}`);
    };
    // The longest preset name.
    const preset = "catppuccin-latte";
    for (const [w, h] of [[900, 600], [1280, 800], [1920, 1080]] as const) {
      await size(w, h);
      await p.waitFor("#gallery-screen:not(.hidden) #gallery-grid [data-preset-id]");
      await p.waitFor("#gallery-screen:not(.hidden) .zw-window-close");
      await check(`${w}x${h} gallery`, ["#gallery-screen"]);
      await p.click(`#gallery-screen:not(.hidden) #gallery-grid [data-preset-id="${preset}"]`);
      await p.waitFor(`#gallery-screen [data-testid=gallery-hero][data-preset-id="${preset}"]`);
      await p.click("#gallery-screen:not(.hidden) #gallery-open-hero");
      await p.waitFor("#canvas-screen:not(.hidden) [data-testid=header-design-name]");
      await p.waitFor("#canvas-screen:not(.hidden) #bottom-bar .zw-bottom-summary");
      await p.waitText("#canvas-screen:not(.hidden) .zw-bottom-summary", (t) => /\d/.test(t));
      for (const zone of ZONES) {
        if (zone === null) {
          if (await p.present("#canvas-screen .zw-inspector")) await p.script("document.querySelector('#canvas-screen .zw-inspector-close').click()");
          await p.waitGone("#canvas-screen .zw-inspector");
        } else {
          await p.click(`#canvas-screen .zw-stepbar [data-step="${zone}"]`);
          await p.waitFor(`#canvas-screen .zw-inspector[data-zone-id="${zone}"]`);
        }
        await check(`${w}x${h} ${zone ?? "overview"}`, [".zw-canvas-header", "#bottom-bar"]);
      }
      await session.screenshot(`controls-${w}x${h}`);
      await p.backToGallery();
    }
    expect(faults).toEqual([]);
  });
});
