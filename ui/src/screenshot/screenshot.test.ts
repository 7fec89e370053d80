import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { machineValues, type WorkingDesign } from "../design";
import { CATALOGUE, translate } from "../i18n";
import type { FetchModuleInfo } from "../preview";
import { WorkbenchController } from "../shell/controller";
import { FakeTransport, failWithText } from "../test/fakeTransport";
import { record } from "../test/records";
import {
  ScreenshotUnavailableError,
  drawScreenshot,
  saveScreenshot,
  screenshotFileName,
  screenshotModel,
  type ScreenshotInput,
  type TextPart,
} from ".";

const MODULES: FetchModuleInfo[] = [
  { id: "os", label: "Betriebssystem", ff_key: "OS", icon: "", has_key: true, val: "Debian GNU/Linux 12" },
  { id: "cpu", label: "Prozessor", ff_key: "CPU", icon: "", has_key: true, val: "Ryzen 7" },
  { id: "memory", label: "Speicher", ff_key: "Memory", icon: "", has_key: true, val: "7.2 GiB / 16 GiB (45%)", pct: 45 },
  { id: "title", label: "Titel", ff_key: "", icon: "", has_key: false, val: "nutzer@rechner" },
  { id: "kernel", label: "Kernel", ff_key: "", icon: "", has_key: true, val: "" },
];

function design(patch: Partial<WorkingDesign> = {}): WorkingDesign {
  return { ...record(), ...patch };
}

function input(patch: Partial<WorkingDesign> = {}, more: Partial<ScreenshotInput> = {}): ScreenshotInput {
  return { design: design(patch), distroLogoText: null, fastfetchModules: MODULES, values: null, identity: null, ...more };
}

const texts = (parts: TextPart[]) => parts.map((p) => p.text);
const rowsOf = (patch: Partial<WorkingDesign>, more: Partial<ScreenshotInput> = {}) =>
  screenshotModel(input({ showLogo: false, ...patch }, more)).sysinfo;

describe("screenshotFileName", () => {
  it.each([
    ["Mein Design: Nacht/Blau", "mein-design-nacht-blau-terminal.png"],
    ["?!:/ …", "zarnwick-terminal.png"],
    ["", "zarnwick-terminal.png"],
    [null, "zarnwick-terminal.png"],
    ["  --Design 2--  ", "design-2-terminal.png"],
    ["Ночь / Синяя", "ночь-синяя-terminal.png"],
    ["東京の夜!", "東京の夜-terminal.png"],
    ["Grüße", "grüße-terminal.png"],
    // Decomposed accents and Indic vowel signs stay with their letters.
    ["Cafe\u0301 Noir", "cafe\u0301-noir-terminal.png"],
    ["नमस्ते", "नमस्ते-terminal.png"],
  ])("%j → %s", (name, file) => {
    expect(screenshotFileName(name)).toBe(file);
  });
});

describe("screenshotModel: colours and sizes", () => {
  it("takes trimmed six-digit colours and falls back otherwise", () => {
    const m = screenshotModel(input({ bg: "nope", fg: " #ABCDEF ", accent: "#abc", fontSize: 40, fontFamily: "" }));
    expect(m).toMatchObject({ bg: "#111111", fg: "#ABCDEF", fontFamily: "monospace", fontSize: 32 });
    // The accent is invalid, so the logo colour (the accent) falls back to the foreground.
    expect(screenshotModel(input({ accent: "red", logoColor: "red", fg: "#123456" })).logo?.color).toBe("#123456");
    expect(screenshotModel(input({ fg: "" })).fg).toBe("#dddddd");
    expect(screenshotModel(input({ fontSize: 3 })).fontSize).toBe(8);
    expect(screenshotModel(input({ fontSize: Number.NaN })).fontSize).toBe(14);
  });

  it("prefers custom text, then the letter preview, the distribution logo, the style's sample, minimal", () => {
    const lines = (patch: Partial<WorkingDesign>, distro: string | null = "D1\nD2") =>
      screenshotModel(input(patch, { distroLogoText: distro })).logo?.lines ?? null;
    expect(lines({ logoStyle: "custom", logoText: "A\nB" })).toEqual(["A", "B"]);
    expect(lines({ logoStyle: "custom", logoText: "" })).toEqual(["D1", "D2"]);
    expect(lines({ logoStyle: "block", logoPreviewText: "ZZ" })).toEqual(["ZZ"]);
    expect(lines({ logoStyle: "distro", logoPreviewText: "ZZ" })).toEqual(["D1", "D2"]);
    expect(lines({ logoStyle: "emblem", logoPreviewText: null }, null)).toEqual(["  ╭───╮ ", "  │ ◈ │ ", "  ╰─┬─╯ ", "   ╱ ╲  "]);
    expect(lines({ logoStyle: "distro" }, null)).toEqual(["   /\\   ", "  /  \\  ", " / /\\ \\ ", "/_/  \\_\\"]);
    expect(lines({ logoStyle: "image" })).toBeNull();
    expect(lines({ showLogo: false })).toBeNull();
  });
});

describe("screenshotModel: rows", () => {
  it("a memory row at 45 % with width 10 in bar mode draws 5 filled, 5 empty and no value", () => {
    const [row] = rowsOf({
      sysinfoModules: ["memory"],
      barMode: "bar",
      barStyle: { elapsed: null, total: null, width: 10, border_left: "[", border_right: "]", color_elapsed: null, color_total: null, color_border: null },
      sysinfoColor: "#a6e3a1",
      fg: "#eeeeee",
    });
    expect(row).toEqual([
      { text: "Memory: ", color: "#a6e3a1" },
      { text: "■■■■■", color: "#eeeeee" },
      { text: "----- ", color: "#eeeeee", dim: true },
    ]);
    const both = rowsOf({ sysinfoModules: ["memory"], barMode: "bar_and_number" })[0];
    expect(texts(both)).toEqual(["Memory: ", "■■■■■", "----- ", "7.2 GiB / 16 GiB (45%)"]);
    expect(texts(rowsOf({ sysinfoModules: ["memory"], barMode: "number" })[0])).toEqual(["Memory: ", "7.2 GiB / 16 GiB (45%)"]);
  });

  it.each([
    [29, "#98c379"],
    [30, "#e5c07b"],
    [70, "#e06c75"],
    [-5, "#98c379"],
  ])("traffic light at %i percent is %s", (pct, colour) => {
    const modules = MODULES.map((m) => (m.id === "memory" ? { ...m, pct } : m));
    const [row] = rowsOf({ sysinfoModules: ["memory"], barMode: "bar", barTrafficLight: true }, { fastfetchModules: modules });
    expect(row[1].color).toBe(colour);
  });

  it("an own filled colour wins over the traffic light; bar characters, width and colours follow the style", () => {
    const style = { elapsed: "█", total: "░", width: 99, border_left: null, border_right: null, color_elapsed: "#ff0000", color_total: "bad", color_border: null };
    const [row] = rowsOf({ sysinfoModules: ["memory"], barMode: "bar", barTrafficLight: true, barStyle: style, fg: "#eeeeee" });
    expect(row.slice(1)).toEqual([
      { text: "█".repeat(18), color: "#ff0000" },
      { text: `${"░".repeat(22)} `, color: "#eeeeee", dim: true },
    ]);
    const invalidOwn = rowsOf({ sysinfoModules: ["memory"], barMode: "bar", barTrafficLight: true, fg: "#eeeeee", barStyle: { ...style, color_elapsed: "x" } });
    expect(invalidOwn[0][1].color).toBe("#eeeeee");
  });

  it("labels: own name without a tree prefix, terminal names, ff_key, label, id; keys and icons", () => {
    const rows = rowsOf({
      sysinfoModules: ["cpu", "os", "kernel", "gpu", "terminal", "terminalfont", "title", "break", "colors"],
      itemLabels: { cpu: "├ Prozessor", os: "└  " },
      itemIcons: { cpu: "★" },
      showSysinfoIcons: false,
      sysinfoSeparator: " → ",
      fontFamily: "Fira Code",
      fontSize: 12,
    });
    expect(rows.map(texts)).toEqual([
      ["★ Prozessor → ", "Ryzen 7"],
      ["OS → ", "Debian GNU/Linux 12"],
      ["Kernel → ", "—"],
      ["gpu → ", "—"],
      ["Terminal → ", "Kitty"],
      ["Terminal Font → ", "Fira Code · 12px"],
      ["nutzer@rechner"],
      [],
    ]);
    const icons = MODULES.map((m) => (m.id === "os" ? { ...m, icon: "◉" } : m));
    expect(texts(rowsOf({ sysinfoModules: ["os"], showSysinfoIcons: true }, { fastfetchModules: icons })[0])[0]).toBe("◉ OS: ");
    expect(texts(rowsOf({ sysinfoModules: ["os"], showSysinfoIcons: false }, { fastfetchModules: icons })[0])[0]).toBe("OS: ");
  });

  it("colours: the row's own key and value colours, the shared ones, the foreground", () => {
    const rows = rowsOf({
      sysinfoModules: ["cpu", "os"],
      sysinfoColor: "#a6e3a1",
      fg: "#eeeeee",
      valueColor: "#89b4fa",
      itemKeyColors: { cpu: "#F38BA8" },
      itemValueColors: { cpu: "#fab387" },
    });
    expect(rows.map((r) => r.map((p) => p.color))).toEqual([
      ["#F38BA8", "#fab387"],
      ["#a6e3a1", "#89b4fa"],
    ]);
    expect(rowsOf({ sysinfoModules: ["os"], sysinfoColor: "", accent: "#d97736", valueColor: null, fg: "#eeeeee" })[0].map((p) => p.color)).toEqual([
      "#d97736",
      "#eeeeee",
    ]);
  });

  it("without an own list the density's lines show; an unknown density uses standard; hidden info draws none", () => {
    const count = (patch: Partial<WorkingDesign>) => rowsOf({ sysinfoModules: null, ...patch }).length;
    expect(count({ sysinfoStyle: "kompakt" })).toBe(4);
    expect(count({ sysinfoStyle: "ausführlich" })).toBe(12);
    expect(count({ sysinfoStyle: "seltsam" })).toBe(8);
    expect(count({ sysinfoModules: [], sysinfoStyle: "kompakt" })).toBe(4);
    expect(count({ showSysinfo: false })).toBe(0);
  });

  it("machine values are shown masked: addresses, host before user, in keys, values and the prompt", () => {
    const identity = { user: "al", host: "al-desk", os_pretty: "Debian on al-desk at 10.1.2.3.", cpu: "Ryzen", fastfetch_values: { localip: "10.1.2.3/24" } };
    const values = machineValues(identity, false);
    const rows = rowsOf(
      { sysinfoModules: ["os", "localip", "cpu", "swap"], itemLabels: { cpu: "AL cpu" }, segments: ["user", "dir"], segmentSymbols: { user: "@" } },
      { values, identity },
    );
    expect(rows.map(texts)).toEqual([
      ["OS: ", "Debian on rechner at 192.0.2.1."],
      ["localip: ", "192.0.2.1/24"],
      ["nutzer cpu: ", "Ryzen"],
      ["swap: ", "—"],
    ]);
    const prompt = screenshotModel(input({ segments: ["user", "dir"], segmentSymbols: { user: "@" } }, { values, identity })).prompt;
    expect(texts(prompt).slice(0, 2)).toEqual([" @ nutzer ", " ~/projekte/zarnwick "]);
    // Sample data: no values, but the identity still masks what the design itself names.
    const sample = rowsOf({ sysinfoModules: ["os"], itemLabels: { os: "al-desk" } }, { identity });
    expect(texts(sample[0])).toEqual(["rechner: ", "Debian GNU/Linux 12"]);
  });
});

describe("screenshotModel: prompt", () => {
  it("draws the six sample segments in order with readable text, then the input character and fastfetch", () => {
    const m = screenshotModel(
      input({
        segments: ["time", "node", "status", "rust", "git"],
        segColors: { time: "#ffffff", status: " #000000 ", git: "bogus" },
        accent: "#d97736",
        fg: "#e5e9f0",
        segmentSymbols: { rust: "⚙" },
        promptSymbol: null,
        symbolColor: null,
        ansi: [],
      }),
    );
    expect(m.prompt).toEqual([
      { text: " 23:25:00 ", color: "#11141a", bg: "#ffffff" },
      { text: " 0ms ", color: "#eeeeee", bg: "#000000" },
      { text: " ⚙ rustc 1.84 ", color: "#eeeeee", bg: "#d97736" },
      { text: " main * ", color: "#eeeeee", bg: "#d97736" },
      { text: " ❯ ", color: "#a6e3a1" },
      { text: "fastfetch", color: "#e5e9f0" },
    ]);
    const sym = (patch: Partial<WorkingDesign>) => screenshotModel(input({ segments: [], ...patch })).prompt[0];
    expect(sym({ promptSymbol: "λ", symbolColor: "#123456" })).toEqual({ text: " λ ", color: "#123456" });
    expect(sym({ symbolColor: null, ansi: ["#000000", "#111111", "#00ff00"] }).color).toBe("#00ff00");
    expect(sym({ symbolColor: "green" }).color).toBe("#a6e3a1");
  });
});

// ---- drawing over a recording 2-d context ----

type Call = { op: string; args: unknown[]; fillStyle?: unknown; globalAlpha?: number; font?: string };

class RecordingContext {
  calls: Call[] = [];
  fillStyle: unknown = "#000000";
  strokeStyle: unknown = "#000000";
  lineWidth = 1;
  globalAlpha = 1;
  font = "10px sans-serif";
  textBaseline = "alphabetic";
  textAlign = "start";
  measured: string[] = [];

  constructor(readonly charWidth: number) {}

  private log(op: string, args: unknown[]) {
    this.calls.push({ op, args, fillStyle: this.fillStyle, globalAlpha: this.globalAlpha, font: this.font });
  }
  measureText(text: string) {
    this.measured.push(`${this.font}|${text}`);
    return { width: this.charWidth * [...text].length };
  }
  fillText(...args: unknown[]) {
    this.log("fillText", args);
  }
  fillRect(...args: unknown[]) {
    this.log("fillRect", args);
  }
  fill() {
    this.log("fill", []);
  }
  stroke() {
    this.calls.push({ op: "stroke", args: [this.strokeStyle, this.lineWidth] });
  }
  setTransform(...args: unknown[]) {
    this.log("setTransform", args);
  }
  beginPath() {
    this.log("beginPath", []);
  }
  moveTo(...args: unknown[]) {
    this.log("moveTo", args);
  }
  arcTo(...args: unknown[]) {
    this.log("arcTo", args);
  }
  closePath() {}

  texts() {
    return this.calls.filter((c) => c.op === "fillText");
  }
}

let ctx: RecordingContext | null;
let pngBlob: Blob | null;
const PNG_BYTES = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);

beforeEach(() => {
  ctx = new RecordingContext(10);
  pngBlob = new Blob([PNG_BYTES], { type: "image/png" });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation((() => ctx) as never);
  vi.spyOn(HTMLCanvasElement.prototype, "toBlob").mockImplementation((done: BlobCallback) => done(pngBlob));
});
afterEach(() => vi.restoreAllMocks());

const bare = (patch: Partial<WorkingDesign> = {}) =>
  screenshotModel(input({ showLogo: false, showSysinfo: false, segments: [], ...patch }));

describe("drawScreenshot", () => {
  it("with neither logo nor rows: 2 × 28 + 40 columns wide, 2 × 28 + one line high, at twice the pixels", () => {
    ctx = new RecordingContext(8.4);
    const canvas = drawScreenshot(bare({ fontSize: 14 }));
    expect([canvas.width, canvas.height]).toEqual([2 * Math.ceil(56 + 40 * 8.4), 2 * (56 + 20)]);
    expect(ctx.calls.find((c) => c.op === "setTransform")?.args).toEqual([2, 0, 0, 2, 0, 0]);
    // Nothing but the prompt is drawn, on the middle of its line.
    expect(ctx.texts().map((c) => c.args)).toEqual([
      [" ❯ ", 28, 38],
      ["fastfetch", 28 + 3 * 8.4, 38],
    ]);
  });

  it("a font size of 40 is drawn at 32; an unmeasurable font counts 0.6 × size per character", () => {
    ctx = new RecordingContext(0);
    const canvas = drawScreenshot(bare({ fontSize: 40, fontFamily: "Fira Code" }));
    expect(ctx.measured[0]).toBe('32px "Fira Code", ui-monospace, monospace|M');
    expect(ctx.texts().every((c) => c.font === '32px "Fira Code", ui-monospace, monospace')).toBe(true);
    expect(canvas.width).toBe(2 * Math.ceil(56 + 40 * 0.6 * 32));
    expect(canvas.height).toBe(2 * (56 + 45));
  });

  it("fills the rounded background and strokes the frame inset by half a unit", () => {
    drawScreenshot(bare({ bg: "#12" }));
    const fill = ctx!.calls.find((c) => c.op === "fill");
    expect(fill?.fillStyle).toBe("#111111");
    const starts = ctx!.calls.filter((c) => c.op === "moveTo").map((c) => c.args);
    expect(starts).toEqual([[12, 0], [12.5, 0.5]]);
    expect(ctx!.calls.find((c) => c.op === "stroke")?.args).toEqual(["rgba(255,255,255,0.14)", 1]);
  });

  it("lays out logo, rows and prompt: columns, gap, widths and line centres", () => {
    const model = screenshotModel(
      input(
        {
          logoStyle: "custom",
          logoText: "ABCDEFGHIJKLMNOP\nAB",
          logoColor: "#ff00ff",
          sysinfoModules: ["os", "break", "memory"],
          barMode: "bar",
          barStyle: null,
          fontSize: 10,
          segments: ["git"],
          segColors: { git: "#000000" },
        },
        { fastfetchModules: MODULES },
      ),
    );
    const canvas = drawScreenshot(model);
    const lh = 14;
    const y = (i: number) => 28 + i * lh + lh / 2;
    const rowX = 28 + (16 + 3) * 10;
    const texts = ctx!.texts();
    expect(texts.slice(0, 2).map((c) => [c.args, c.fillStyle])).toEqual([
      [["ABCDEFGHIJKLMNOP", 28, y(0)], "#ff00ff"],
      [["AB", 28, y(1)], "#ff00ff"],
    ]);
    expect(texts.slice(2, 7).map((c) => [c.args[0], c.args[1], c.args[2], c.globalAlpha])).toEqual([
      ["OS: ", rowX, y(0), 1],
      ["Debian GNU/Linux 12", rowX + 40, y(0), 1],
      ["Memory: ", rowX, y(2), 1],
      ["■■■■■", rowX + 80, y(2), 1],
      ["----- ", rowX + 130, y(2), 0.55],
    ]);
    // Three rows, then a blank line, then the prompt; the pill gets its background first.
    const promptY = 28 + 3 * lh + lh + lh / 2;
    expect(ctx!.calls.find((c) => c.op === "fillRect")).toMatchObject({ args: [28, promptY - lh / 2, 8 * 10, lh], fillStyle: "#000000" });
    expect(texts[7].args).toEqual([" main * ", 28, promptY]);
    // The widest row is "OS: Debian GNU/Linux 12", 23 columns.
    expect(canvas.width).toBe(2 * Math.ceil(56 + (16 + 3 + 23) * 10));
    expect(canvas.height).toBe(2 * (56 + 3 * lh + lh + lh));
  });

  it("a logo without rows takes no gap; a prompt wider than the rest sets the width", () => {
    const canvas = drawScreenshot(bare({ showLogo: true, logoStyle: "custom", logoText: "X".repeat(50) }));
    expect(canvas.width).toBe(2 * Math.ceil(56 + 50 * 10));
    const wide = drawScreenshot(bare({ segments: ["dir", "dir", "dir"] }));
    expect(wide.width).toBe(2 * Math.ceil(56 + (3 * 21 + 12) * 10));
  });

  it("counts columns as the design's terminal draws them, tabs to the next stop", () => {
    // Devanagari and a heart with VS16: 3 + 1 + 2 + 1 columns in kitty, 5 + 1 + 1 + 1 elsewhere.
    const logoText = "हिन्दी ❤️ ".repeat(6);
    const kitty = drawScreenshot(bare({ showLogo: true, logoStyle: "custom", logoText, terminalId: "kitty" }));
    expect(kitty.width).toBe(2 * Math.ceil(56 + 6 * 7 * 10));
    const alacritty = drawScreenshot(bare({ showLogo: true, logoStyle: "custom", logoText, terminalId: "alacritty" }));
    expect(alacritty.width).toBe(2 * Math.ceil(56 + 6 * 8 * 10));
    ctx = new RecordingContext(10);
    drawScreenshot(bare({ showLogo: true, logoStyle: "custom", logoText: "a\tb" + "x".repeat(45), terminalId: "foot" }));
    expect(ctx!.texts()[0].args[0]).toBe("a       b" + "x".repeat(45));
  });

  it("without 2-d drawing it fails with ScreenshotUnavailableError", () => {
    ctx = null;
    expect(() => drawScreenshot(bare())).toThrow(new ScreenshotUnavailableError("canvas 2d unavailable"));
    vi.mocked(HTMLCanvasElement.prototype.getContext).mockImplementation(() => {
      throw new Error("no context");
    });
    expect(() => drawScreenshot(bare())).toThrow(ScreenshotUnavailableError);
  });
});

// ---- saving ----

const BASE64 = btoa(String.fromCharCode(...PNG_BYTES));

describe("saveScreenshot", () => {
  let fake: FakeTransport | null = null;
  afterEach(() => {
    fake?.uninstall();
    fake = null;
  });

  it("inside the program sends the PNG's Base64 and the design name and returns the path", async () => {
    fake = new FakeTransport().answer("v2_save_screenshot_png", "/home/u/Bilder/Screenshots/nacht.png").install();
    const saved = await saveScreenshot(input({ name: "Mein Design: Nacht/Blau" }));
    expect(saved).toEqual({ filename: "mein-design-nacht-blau-terminal.png", path: "/home/u/Bilder/Screenshots/nacht.png" });
    expect(fake.sent).toEqual([{ cmd: "v2_save_screenshot_png", args: { pngBase64: BASE64, nameHint: "Mein Design: Nacht/Blau" } }]);
  });

  it("in a plain browser offers a download under the file name and returns no path", async () => {
    const clicked: Array<{ download: string; href: string; inDocument: boolean }> = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href, inDocument: document.body.contains(this) });
    });
    const saved = await saveScreenshot(input({ name: "Nacht" }));
    expect(saved).toEqual({ filename: "nacht-terminal.png", path: null });
    expect(clicked).toEqual([{ download: "nacht-terminal.png", href: `data:image/png;base64,${BASE64}`, inDocument: true }]);
    expect(document.querySelectorAll("a").length).toBe(0);
  });

  it("a failed PNG export is ScreenshotUnavailableError; a backend failure passes through", async () => {
    pngBlob = null;
    await expect(saveScreenshot(input())).rejects.toEqual(new ScreenshotUnavailableError("png export failed"));
    vi.mocked(HTMLCanvasElement.prototype.toBlob).mockImplementation(() => {
      throw new DOMException("tainted", "SecurityError");
    });
    await expect(saveScreenshot(input())).rejects.toBeInstanceOf(ScreenshotUnavailableError);

    vi.mocked(HTMLCanvasElement.prototype.toBlob).mockImplementation((done: BlobCallback) => done(new Blob([PNG_BYTES])));
    fake = new FakeTransport().fail("v2_save_screenshot_png", failWithText("disk full")).install();
    const failure = await saveScreenshot(input()).catch((e: unknown) => e);
    expect(failure).not.toBeInstanceOf(ScreenshotUnavailableError);
  });
});

describe("the shell's save-screenshot action", () => {
  let fake: FakeTransport | null = null;
  afterEach(() => {
    fake?.uninstall();
    fake = null;
  });

  function controller(language: "de" | "en"): WorkbenchController {
    const c = new WorkbenchController(null);
    c.language = language;
    c.t = (key, values, fallback) => translate(CATALOGUE, language, key, values, fallback);
    c.store.set({ design: record(), catalogue: { fastfetch_modules: MODULES } });
    return c;
  }

  type Case = [string, "de" | "en", () => void, string];
  const cases: Case[] = [
    ["saved at a path", "de", () => (fake = new FakeTransport().answer("v2_save_screenshot_png", "/h/s.png").install()), "Screenshot gespeichert: /h/s.png"],
    ["saved at a path", "en", () => (fake = new FakeTransport().answer("v2_save_screenshot_png", "/h/s.png").install()), "Screenshot saved: /h/s.png"],
    ["downloaded", "de", () => vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {}), "Screenshot gespeichert (Name und Rechner maskiert)"],
    ["downloaded", "en", () => vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {}), "Screenshot saved (user and host masked)"],
    ["no 2-d drawing", "de", () => (ctx = null), "Dieses System kann keine Grafik zeichnen"],
    ["no PNG export", "en", () => (pngBlob = null), "This system cannot draw graphics"],
    ["backend failure", "de", () => (fake = new FakeTransport().fail("v2_save_screenshot_png", failWithText("voll")).install()), "Screenshot konnte nicht erstellt werden"],
    ["backend failure", "en", () => (fake = new FakeTransport().fail("v2_save_screenshot_png", failWithText("full")).install()), "Could not create the screenshot"],
  ];

  it.each(cases)("%s (%s)", async (_label, language, arrange, toast) => {
    arrange();
    const c = controller(language);
    await c.saveScreenshot();
    expect(c.state.toast?.text).toBe(toast);
    expect(c.state.error).toBeNull();
  });

  it("does nothing without a design", async () => {
    fake = new FakeTransport().install();
    const c = new WorkbenchController(null);
    await c.saveScreenshot();
    expect(fake.sent).toEqual([]);
    expect(c.state.toast).toBeNull();
  });

  it("masks with the preview identity and shows machine values unless sample data is on", async () => {
    const identity = { user: "al", host: "al-desk", os_pretty: "Debian on al-desk" };
    for (const [sampleData, os] of [[false, "Debian on rechner"], [true, "Debian GNU/Linux 12"]] as const) {
      ctx = new RecordingContext(10);
      fake = new FakeTransport().answer("v2_save_screenshot_png", "/h/s.png").install();
      const c = controller("de");
      c.store.set({ identity, sampleData, design: { ...record(), sysinfoModules: ["os"], showLogo: false } });
      await c.saveScreenshot();
      expect(ctx.texts().map((t) => t.args[0])).toContain(os);
      fake.uninstall();
    }
  });
});
