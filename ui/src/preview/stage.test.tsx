import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { machineValues, type WorkingDesign } from "../design";
import { LanguageProvider, type Language } from "../i18n";
import { KITTY_CAPS, record } from "../test/records";
import { animationPlayback } from "./animation";
import type { FetchModuleInfo, StarshipModuleInfo } from "./moduleInfo";
import { PreviewStage, type PreviewStageProps } from "./PreviewStage";

const FETCH: FetchModuleInfo[] = [
  { id: "os", label: "Betriebssystem", ff_key: "OS", icon: "", has_key: true, val: "Debian" },
  { id: "kernel", label: "Kernel", ff_key: "Kernel", icon: "", has_key: true, val: "6.1" },
  { id: "shell", label: "Shell", ff_key: "Shell", icon: "", has_key: true, val: "zsh 5.9" },
  { id: "cpuusage", label: "CPU-Last", ff_key: "CPU Usage", icon: "", has_key: true, val: "40% of 8 cores" },
  { id: "memory", label: "Speicher", ff_key: "Memory", icon: "", has_key: true, val: "3.1 GiB / 15 GiB (21%)" },
  { id: "title", label: "Titel", ff_key: "Title", icon: "", has_key: false, val: "nutzer@rechner" },
];
const STARSHIP: StarshipModuleInfo[] = [{ id: "nodejs", icon: "⬢", text: "v22" }];

const CAPS_ALL = {
  ...KITTY_CAPS,
  opacity_support: { status: "supported", reason: null },
  blur_support: { status: "supported", reason: null },
};

function stage(changes: Partial<WorkingDesign> = {}, props: Partial<PreviewStageProps> = {}, caps: unknown = CAPS_ALL, language: Language = "de") {
  const onSelectZone = vi.fn();
  const design = { ...record({}, caps), groupBox: "none", groupTitles: [], ...changes };
  const view = render(
    <LanguageProvider initialLanguage={language} sendBackendLanguage={async () => {}}>
      <PreviewStage
        design={design}
        distroLogoText={null}
        starshipModules={STARSHIP}
        fastfetchModules={FETCH}
        terminalName="Kitty"
        activeZone={null}
        inspectorOpen={false}
        onSelectZone={onSelectZone}
        machine={null}
        {...props}
      />
    </LanguageProvider>,
  );
  return { ...view, onSelectZone };
}

const inner = () => document.getElementById("term-inner")!;
const rows = () => [...document.querySelectorAll(".sys-row")].map((r) => r.textContent);
const logo = () => document.querySelector(".logo-zone")!.textContent;

afterEach(() => {
  act(() => animationPlayback.stop());
  cleanup();
  vi.useRealTimers();
});

describe("stage frame", () => {
  it.each([
    ["unsupported opacity draws opaque and unblurred", "unsupported", 0.5, "rgb(32, 32, 32)", ""],
    ["supported opacity becomes the background's alpha, blurred", "supported", 0.5, "rgba(32, 32, 32, 0.5)", "blur(14px)"],
    ["full opacity needs no blur", "supported", 1, "rgb(32, 32, 32)", ""],
  ])("%s", (_, support, opacity, background, blur) => {
    stage({ opacity, blur: true }, {}, { ...CAPS_ALL, opacity_support: { status: support, reason: null } });
    expect(inner().style.background).toBe(background);
    expect(inner().style.backdropFilter ?? "").toBe(blur);
  });

  it("blurs only when the terminal can", () => {
    stage({ opacity: 0.5, blur: true }, {}, { ...CAPS_ALL, blur_support: { status: "unsupported", reason: null } });
    expect(inner().style.backdropFilter ?? "").toBe("");
  });

  it.each([
    [55, "40px"],
    [-3, "0px"],
    [12, "12px"],
    [null, ""],
  ])("padding %j is drawn as %j", (padding, css) => {
    stage({ padding });
    expect(inner().style.padding).toBe(css);
  });

  it.each([
    ["sample values", null, "nutzer@rechner:~ · kitty (zsh)"],
    ["machine values", { userHost: "anna@box", shell: "fish" }, "anna@box:~ · kitty (fish)"],
  ])("title bar with %s", (_, machine, title) => {
    const values = machine && { user: "anna", host: "box", sysinfo: {}, disks: [], rows: {}, ...machine };
    stage({}, { machine: values });
    expect(document.querySelector(".title-text")!.textContent).toBe(title);
    expect(document.querySelector(".title-design")!.textContent).toBe("Nacht");
  });

  it.each([
    ["adjustable", KITTY_CAPS, "1.5", "2px"],
    ["fixed", {}, "", ""],
  ])("line height and letter spacing when %s", (_, caps, lineHeight, spacing) => {
    stage({ lineHeightPercent: 120, letterSpacingPx: 2, fontSize: 13 }, {}, caps);
    expect([inner().style.lineHeight, inner().style.letterSpacing, inner().style.fontSize]).toEqual([lineHeight, spacing, "13px"]);
  });

  const image = { path: "/i.png", fit: null, visibility: null, position: null, linear: null, tintGaps: null, flip: null };
  it.each([
    [{ fit: "tile", position: "top_left", flip: "horizontal", visibility: 0.25 }, ["left top", "repeat", "auto", "scaleX(-1)", "0.75"]],
    [{ fit: "stretch", position: "bottom_right", flip: "both", visibility: 3 }, ["right bottom", "no-repeat", "100% 100%", "scale(-1, -1)", "0"]],
    [{ fit: "cover", position: "somewhere", flip: "vertical", visibility: -1 }, ["center center", "no-repeat", "cover", "scaleY(-1)", "1"]],
    [{ fit: "contain", position: "center_left" }, ["left center", "no-repeat", "contain", "", "0"]],
  ])("background image %j", (changes, expected) => {
    stage({ backgroundImage: { ...image, ...changes }, backgroundImageDataUrl: "data:image/png;base64,AAAA" });
    const layer = document.querySelector<HTMLElement>(".bg-image-layer")!;
    const tint = document.querySelector<HTMLElement>(".bg-tint-layer")!;
    const s = layer.style;
    expect([s.backgroundPosition, s.backgroundRepeat, s.backgroundSize, s.transform, tint.style.opacity]).toEqual(expected);
    expect(s.backgroundImage).toContain("data:image/png;base64,AAAA");
  });

  it("draws no image layer before the image data is loaded", () => {
    stage({ backgroundImage: image, backgroundImageDataUrl: null });
    expect(document.querySelector(".bg-image-layer")).toBeNull();
  });

  it.each([
    ["top", "column"],
    ["right", "row-reverse"],
    ["bottom", "column-reverse"],
    ["left", "row"],
  ])("logo position %s lays the fetch area out as %s", (logo_position, direction) => {
    stage({ ffExtras: { logo_position } });
    expect(document.querySelector<HTMLElement>(".fetch-area")!.style.flexDirection).toBe(direction);
  });

  it("hides the title bar without decorations", () => {
    stage({ hideDecorations: true });
    expect(document.querySelector(".title-bar")).toBeNull();
  });
});

describe("hidden zones", () => {
  it.each([
    ["de", "[Logo ausgeblendet]", "[Systeminfo ausgeblendet]"],
    ["en", "[Logo hidden]", "[System info hidden]"],
  ] as const)("%s", (language, logoText, sysText) => {
    stage({ showLogo: false, showSysinfo: false }, {}, CAPS_ALL, language);
    expect(logo()).toBe(logoText);
    expect(document.querySelector(".sysinfo-zone")!.textContent).toBe(sysText);
  });
});

describe("system-information rows", () => {
  it.each([
    ["bar", "CPU Usage: [ ■■■■------ ]"],
    ["bar_and_number", "CPU Usage: [ ■■■■------ ] 40% of 8 cores"],
    ["number", "CPU Usage: 40% of 8 cores"],
  ])("a value that begins with a percentage in mode %s", (barMode, text) => {
    stage({ sysinfoModules: ["cpuusage"], barMode });
    expect(rows()).toEqual([text]);
  });

  it.each([
    ["off", "Memory: 3.1 GiB / 15 GiB"],
    ["bar", "Memory: [ ■■-------- ]"],
  ])("the bracketed percentage in mode %s", (barMode, text) => {
    stage({ sysinfoModules: ["memory"], barMode });
    expect(rows()).toEqual([text]);
  });

  it("colours the bar by traffic light and clamps its width", () => {
    stage({
      sysinfoModules: ["cpuusage"],
      barMode: "bar",
      barTrafficLight: true,
      barStyle: { elapsed: "#", total: ".", width: 99, border_left: "<", border_right: ">", color_elapsed: null, color_total: null, color_border: null },
    });
    expect(rows()).toEqual([`CPU Usage: <${"#".repeat(16)}${".".repeat(24)}>`]);
    expect((document.querySelector(".sys-bar")!.children[1] as HTMLElement).style.color).toBe("rgb(229, 192, 123)");
  });

  it.each([
    [{ size_ndigits: 1, size_binary_prefix: "JEDEC" }, "15.0 GB"],
    [{ size_binary_prefix: "si" }, "15 GB"],
    [{ size_ndigits: 2, size_binary_prefix: "IEC" }, "15.00 GiB"],
    [{ space_before_unit: "never" }, "15GiB"],
    [{ trailing_zeros: "always" }, "15 GiB"],
    [null, "15 GiB"],
  ])("size units %j show 15 GiB as %s", (ffExtras, text) => {
    const fetch = [{ id: "memory", label: "", ff_key: "Memory", icon: "", has_key: true, val: "15 GiB" }];
    stage({ sysinfoModules: ["memory"], ffExtras }, { fastfetchModules: fetch });
    expect(rows()).toEqual([`Memory: ${text}`]);
  });

  it.each([
    ["a group of two and one after a break", ["os", "kernel", "break", "shell"], ["", "└", ""]],
    ["a group of three", ["os", "kernel", "shell"], ["", "├", "└"]],
  ])("tree prefixes over %s", (_, sysinfoModules, prefixes) => {
    stage({ sysinfoModules, treePrefixes: true });
    const keys = [...document.querySelectorAll(".sys-key")].map((k) => k.textContent);
    expect(keys).toEqual(prefixes.map((p, i) => p + ["OS", "Kernel", "Shell"][i]));
  });

  it("aligns keys to the widest plus the gap of at most 8 and keeps keyless rows bold", () => {
    stage({ sysinfoModules: ["title", "os", "kernel"], alignValues: true, alignGap: 12 });
    expect(rows()).toEqual(["nutzer@rechner", "OS            : Debian", "Kernel        : 6.1"]);
    const keyless = document.querySelector(".sys-row .sys-value") as HTMLElement;
    expect(keyless.style.fontWeight).toBe("bold");
  });

  it("adds sample temperatures to cpu and before a gpu's bracket, under the user's label", () => {
    const fetch = [
      { id: "cpu", label: "", ff_key: "CPU", icon: "", has_key: true, val: "Ryzen 5" },
      { id: "gpu", label: "", ff_key: "GPU", icon: "", has_key: true, val: "Radeon [Discrete]" },
    ];
    stage({ sysinfoModules: ["cpu", "gpu"], showTemps: true }, { fastfetchModules: fetch });
    expect(rows()).toEqual(["Prozessor: Ryzen 5 - 44.0°C", "GPU: Radeon - 41.0°C [Discrete]"]);
  });
});

describe("rows from machine values", () => {
  const machine = machineValues(
    {
      user: "anna",
      host: "werk",
      shell: "/bin/bash",
      os_pretty: "Debian GNU/Linux 12",
      cpu: "Ryzen",
      disks: [
        { mountpoint: "/", usage: "10 GiB / 50 GiB", pct: 20, label: "" },
        { mountpoint: "/media/4f3a-9b21-77c0", usage: "1 TiB / 2 TiB", pct: 50, label: "" },
      ],
      fastfetch_rows: { gpu: [{ name: "GPU 1", value: "Intel" }, { name: "GPU 2", value: "AMD" }] },
    },
    false,
  );
  const fetch = [
    ...FETCH,
    { id: "disk", label: "", ff_key: "Disk", icon: "", has_key: true, val: "sample disk" },
    { id: "gpu", label: "", ff_key: "GPU", icon: "", has_key: true, val: "sample gpu" },
    { id: "de", label: "", ff_key: "DE", icon: "", has_key: true, val: "GNOME" },
  ];

  it.each([
    [false, ["OS: Debian GNU/Linux 12", "Disk (/): [ ■■-------- ] 10 GiB / 50 GiB", "Disk (/media/4f3a-9b21-77c0): [ ■■■■■----- ] 1 TiB / 2 TiB", "GPU (GPU 1): Intel", "GPU (GPU 2): AMD"]],
    [
      true,
      [
        // A mount point without a short name is cut to 14 columns; rows are padded to 14.
        `${"OS".padEnd(19)}: Debian GNU/Linux 12`,
        `${"Disk (/)".padEnd(19)}: [ ■■-------- ] 10 GiB / 50 GiB`,
        "Disk /media/4f3a-9b: [ ■■■■■----- ] 1 TiB / 2 TiB",
        `${"GPU GPU 1".padEnd(19)}: Intel`,
        `${"GPU GPU 2".padEnd(19)}: AMD`,
      ],
    ],
  ])("spread disks and rows (aligned %s)", (alignValues, texts) => {
    stage({ sysinfoModules: ["os", "disk", "gpu"], barMode: "bar_and_number", alignValues }, { machine, fastfetchModules: fetch });
    expect(rows()).toEqual(texts);
  });

  it("keeps the list as it is with sample values", () => {
    stage({ sysinfoModules: ["disk", "gpu"] }, { fastfetchModules: fetch });
    expect(rows()).toEqual(["Disk: sample disk", "GPU: sample gpu"]);
  });

  it.each([
    ["nothing else on", {}, "Desktop Environment: GNOME"],
    ["aligned values", { alignValues: true, alignGap: 0 }, "DE: GNOME"],
    ["tree prefixes", { treePrefixes: true }, "DE: GNOME"],
    ["a user icon", { itemIcons: { de: "*" } }, "* DE: GNOME"],
  ])("long key names with %s", (_, changes, text) => {
    stage({ sysinfoModules: ["de"], ...changes }, { fastfetchModules: fetch });
    expect(rows()).toEqual([text]);
  });

  it("heads each titled group without a box", () => {
    stage({ sysinfoModules: ["os", "break", "break", "kernel"], groupTitles: ["A", "B"], groupColors: ["", "#ff0000"] });
    const headings = [...document.querySelectorAll<HTMLElement>(".sys-heading")].map((h) => [h.textContent, h.style.color]);
    expect(headings).toEqual([
      ["── A ──", "rgb(166, 227, 161)"],
      ["── B ──", "rgb(255, 0, 0)"],
    ]);
  });
});

describe("group boxes", () => {
  const boxLines = () => [...document.querySelectorAll(".sys-box > div")].map((l) => l.textContent!);

  // One entry "OS: Debian" under the title "Sys": the top line and the entry's row.
  it.each([
    ["square", "┌─ Sys ──────┐", "│ OS: Debian │"],
    ["double", "╔═ Sys ══════╗", "║ OS: Debian ║"],
    ["heavy", "┏━ Sys ━━━━━━┓", "┃ OS: Debian ┃"],
    ["dashed", "┌╌ Sys ╌╌╌╌╌╌┐", "┆ OS: Debian ┆"],
    ["dotted", "┌┄ Sys ┄┄┄┄┄┄┐", "┆ OS: Debian ┆"],
    ["ascii", "+- Sys ------+", "| OS: Debian |"],
    ["corners_square", "┌ Sys        ┐", "  OS: Debian"],
    ["corners_rounded", "╭ Sys        ╮", "  OS: Debian"],
    ["corners_double", "╔═ Sys      ═╗", "  OS: Debian  "],
    ["connected", "┌─ Sys ──────┐", "│ OS: Debian │"],
    ["connected_rounded", "╭─ Sys ──────╮", "│ OS: Debian │"],
    ["connected_double", "╔═ Sys ══════╗", "║ OS: Debian ║"],
    ["connected_heavy", "┏━ Sys ━━━━━━┓", "┃ OS: Debian ┃"],
    ["left_rounded", "╭─ Sys", "│ OS: Debian"],
    ["left_heavy", "┏━ Sys", "┃ OS: Debian"],
    ["top_bottom", "── Sys ───────", "  OS: Debian  "],
    ["shadow_3d", "┌─ Sys ──────┐", "│ OS: Debian ┃"],
    ["rounded", "╭─ Sys ──────╮", "│ OS: Debian │"],
    ["anything", "╭─ Sys ──────╮", "│ OS: Debian │"],
  ])("%s", (groupBox, top, row) => {
    stage({ sysinfoModules: ["os"], groupBox, groupTitles: ["Sys"] });
    expect(boxLines().slice(0, 2)).toEqual([top, row]);
  });

  it("closes the shadow box with its own bottom line", () => {
    stage({ sysinfoModules: ["os"], groupBox: "shadow_3d" });
    expect(boxLines()).toEqual(["┌────────────┐", "│ OS: Debian ┃", "└━━━━━━━━━━━━┛"]);
  });

  it.each([
    ["connected", "┴", "┬", "│"],
    ["connected_double", "╩", "╦", "║"],
    ["connected_heavy", "┻", "┳", "┃"],
  ])("%s joins two boxes at column 27", (groupBox, up, down, connector) => {
    const fetch = [{ id: "os", label: "", ff_key: "OS", icon: "", has_key: true, val: "Debian GNU/Linux 12 (bookworm) x86_64" }, ...FETCH];
    stage({ sysinfoModules: ["os", "break", "kernel"], groupBox, groupTitles: ["A", "B"] }, { fastfetchModules: fetch });
    const boxes = [...document.querySelectorAll(".sys-box")].map((b) => [...b.children].map((l) => [...l.textContent!]));
    expect(boxes).toHaveLength(2);
    const [first, second] = boxes;
    expect(first[0]).not.toContain(up);
    expect(first[2][27]).toBe(down);
    expect(first[3].join("")).toBe(" ".repeat(27) + connector);
    expect(second[0][27]).toBe(up);
    expect(second[2]).not.toContain(down);
    expect(second[0]).toHaveLength(first[0].length);
  });
});

describe("logo", () => {
  it.each([
    ["a custom text", { logoStyle: "custom", logoText: "AB\nCD" }, null, "ABCD"],
    ["the distribution's logo", { logoStyle: "distro" }, "deb\nian", "debian"],
    ["the style's sample", { logoStyle: "emblem" }, null, "  ╭───╮   │ ◈ │   ╰─┬─╯    ╱ ╲  "],
    ["the minimal sample for unknown styles", { logoStyle: "odd" }, null, "   /\\     /  \\   / /\\ \\ /_/  \\_\\"],
  ])("shows %s", (_, changes, distroLogoText, text) => {
    stage(changes, { distroLogoText });
    expect(logo()).toBe(text);
  });

  it("takes line colours of exactly as many entries as lines", () => {
    stage({ logoStyle: "custom", logoText: "A\nB", logoLineColors: ["#ff0000", "#00ff00"] });
    const colours = [...document.querySelectorAll(".logo-line")].map((l) => (l as HTMLElement).style.color);
    expect(colours).toEqual(["rgb(255, 0, 0)", "rgb(0, 255, 0)"]);
  });

  it.each([
    [60, "48ch"],
    [5, "14ch"],
    [30, "30ch"],
  ])("an image logo of width %s is %s wide", (logoWidth, width) => {
    stage({ logoStyle: "image", logoImageDataUrl: "data:image/png;base64,AAAA", logoWidth });
    const img = document.querySelector<HTMLImageElement>(".logo-zone img")!;
    expect([img.style.width, img.style.maxHeight]).toEqual([width, "380px"]);
  });

  it("draws big texts small", () => {
    stage({ logoStyle: "custom", logoText: "x".repeat(31) });
    expect((document.querySelector(".logo-text") as HTMLElement).style.fontSize).toBe("10px");
  });
});

describe("prompt", () => {
  const pills = () => [...document.querySelectorAll(".prompt-pill")].map((p) => [p.getAttribute("data-zone"), p.textContent]);

  it("adds protected modules after their neighbour in prompt order and hides the user", () => {
    stage({ segments: ["user", "dir"], protectedModules: ["nodejs", "character", "git"], promptOrder: ["dir", "git", "nodejs"], shortDir: true });
    expect(pills()).toEqual([
      ["seg-dir", "~/p/zarnwick"],
      ["seg-git", "main *"],
      [null, "⬢ v22"],
    ]);
  });

  it("keeps the command apart from the symbol in its flex line", () => {
    stage({ promptSymbol: "$", demoCmd: "fastfetch" });
    const command = document.querySelector<HTMLElement>(".cursor-line .demo-command")!;
    // The line is a flex box: only kept spaces separate the symbol and the command there.
    expect([command.textContent, getComputedStyle(command).whiteSpace]).toEqual([" fastfetch ", "pre"]);
  });

  it("shows the user when a rule says always", () => {
    stage({ segments: ["user"], promptRules: [{ module: "user", show: "always" }], segmentSymbols: { user: "@" } });
    expect(pills()).toEqual([["seg-user", "@ nutzer"]]);
  });

  it.each([
    ["time not in the prompt", ["dir"], "time", "at 23:25:00"],
    ["time in the prompt", ["dir", "time"], "time", " 23:25:00 "],
    ["status not in the prompt", ["dir"], "status", "❌1"],
    ["a duration", ["dir"], "cmd_duration", "took 4s"],
  ])("right prompt with %s", (_, segments, rightPrompt, text) => {
    stage({ segments, rightPrompt });
    expect(document.querySelector(".right-prompt")!.textContent).toBe(text);
  });

  it.each([
    ["rounded", "999px", ""],
    ["powerline_arrow", "", "-7px"],
    ["slant", "", "-7px"],
    ["slant_spaced", "", ""],
  ])("%s pills", (separator, radius, overlap) => {
    stage({ segments: ["dir", "git"], separator });
    const [first, second] = document.querySelectorAll<HTMLElement>(".prompt-pill");
    expect(first.style.borderRadius).toBe(radius);
    expect(first.style.marginLeft).toBe("");
    expect(second.style.marginLeft).toBe(overlap);
  });

  it("puts the cursor line after the symbol and demo command", () => {
    stage({ promptSymbol: "λ", cursorStyle: "beam", cursorBlink: false });
    expect(document.querySelector(".cursor-line")!.textContent).toBe("λ fastfetch ");
    const cursor = document.querySelector(".cursor")!;
    expect([cursor.getAttribute("data-shape"), cursor.classList.contains("zw-blink")]).toEqual(["beam", false]);
  });
});

describe("zone selection", () => {
  it.each([
    ["Logo", "logo"],
    ["Systeminfo", "sysinfo"],
    ["Prompt", "prompt"],
    ["Schrift & Cursor", "font-cursor"],
    ["Fenster", "background"],
  ])("%s by click, Enter and Space", (name, zone) => {
    const { onSelectZone } = stage();
    const el = screen.getByRole("button", { name });
    expect(el.getAttribute("data-zone")).toBe(zone);
    fireEvent.click(el);
    if (zone !== "background") {
      fireEvent.keyDown(el, { key: "Enter" });
      fireEvent.keyDown(el, { key: " " });
      fireEvent.keyDown(el, { key: "a" });
    }
    expect(onSelectZone.mock.calls).toEqual(zone === "background" ? [[zone]] : [[zone], [zone], [zone]]);
  });

  it("selects a sample segment by click only, another module's pill as the prompt, the background elsewhere", () => {
    const { onSelectZone } = stage({ segments: ["dir", "nodejs"] });
    const [dir, nodejs] = document.querySelectorAll(".prompt-pill");
    fireEvent.click(dir);
    fireEvent.keyDown(dir, { key: "Enter" });
    fireEvent.click(nodejs);
    fireEvent.click(document.querySelector(".title-bar")!);
    expect(onSelectZone.mock.calls).toEqual([["seg-dir"], ["prompt"], ["background"]]);
  });

  it("outlines the active zone", () => {
    stage({}, { activeZone: "logo" });
    expect((document.querySelector(".logo-zone") as HTMLElement).style.outline).not.toBe("");
    expect((document.querySelector(".sysinfo-zone") as HTMLElement).style.outline).toBe("");
  });
});

describe("animation playback", () => {
  const frames = [{ lines: [[{ text: "A1" }]] }, { lines: [[{ text: "B1", color: { r: 255, g: 0, b: 0 } }], []] }];
  const rest = { lines: [[{ text: "R" }]] };

  it("runs frame_ms 5 at 15 ms per frame and holds the rest frame 300 ms for hold_ms 0", () => {
    vi.useFakeTimers();
    stage({ logoStyle: "custom", logoText: "LOGO" });
    let started = false;
    act(() => void (started = animationPlayback.play({ notice: null, frames, rest, repetitions: 2, frame_ms: 5, hold_ms: 0 })));
    expect(started).toBe(true);
    const seen: Array<[number, string]> = [];
    for (const step of [14, 1, 15, 15, 15, 299, 1]) {
      act(() => void vi.advanceTimersByTime(step));
      seen.push([step, logo()]);
    }
    expect(seen).toEqual([
      [14, "A1"],
      [1, "B1 "],
      [15, "A1"],
      [15, "B1 "],
      [15, "R"],
      [299, "R"],
      [1, "LOGO"],
    ]);
  });

  it("colours runs and keeps empty lines one space wide", () => {
    stage();
    act(() => void animationPlayback.play({ frames: frames.slice(1), rest, frame_ms: 40, hold_ms: 400 }));
    const lines = [...document.querySelectorAll(".logo-frame .logo-line")];
    expect(lines.map((l) => l.textContent)).toEqual(["B1", " "]);
    expect((lines[0].firstChild as HTMLElement).style.color).toBe("rgb(255, 0, 0)");
  });

  it.each([
    ["a notice", { notice: { kind: "disabled", detail: "" }, frames, rest }],
    ["no frames", { frames: [], rest }],
    ["no rest frame", { frames }],
  ])("refuses a preview with %s and stops the running one", (_, preview) => {
    stage({ logoStyle: "custom", logoText: "LOGO" });
    act(() => void animationPlayback.play({ frames, rest, frame_ms: 1000 }));
    expect(logo()).toBe("A1");
    let started = true;
    act(() => void (started = animationPlayback.play(preview)));
    expect([started, logo()]).toEqual([false, "LOGO"]);
  });
});
