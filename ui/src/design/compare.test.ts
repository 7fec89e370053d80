import { describe, expect, it } from "vitest";
import { record } from "../test/records";
import { changedZones, zoneChanged, type ZoneId } from "./compare";
import type { WorkingDesign } from "./record";

const IMG = { path: "/a.png", fit: "cover", visibility: 0.5, position: "center", linear: false, tintGaps: false, flip: "none" };

// [zone, field changes on the record]
const marks: Array<[ZoneId, Partial<WorkingDesign>]> = [
  ["background", { backgroundImage: IMG }],
  ["background", { bg: "#000000" }],
  ["background", { fg: "#000000" }],
  ["background", { ansi: Array(16).fill("#000000") }],
  ["background", { opacity: 0.5 }],
  ["background", { blur: true }],
  ["background", { hideDecorations: true }],
  ["background", { padding: 8 }],
  ["fontCursor", { fontFamily: "Hack" }],
  ["fontCursor", { fontSize: 13 }],
  ["fontCursor", { lineHeightPercent: 120 }],
  ["fontCursor", { letterSpacingPx: 2 }],
  ["fontCursor", { cursorStyle: "block" }],
  ["fontCursor", { cursorBlink: false }],
  ["fontCursor", { cursorTrail: true }],
  ["fontCursor", { cursorColor: "#ff0000" }],
  ["logo", { showLogo: false }],
  ["logo", { logoSmall: true }],
  ["logo", { logoStyle: "custom" }],
  ["logo", { logoDistro: "arch" }],
  ["logo", { logoColorOwn: true }],
  ["logo", { logoColor: "#000000" }],
  ["logo", { logoGradientTo: "#000000" }],
  ["logo", { logoText: "Z" }],
  ["logo", { logoImagePath: "/l.png" }],
  ["logo", { logoLetterStyle: "thin" }],
  ["logo", { logoWidth: 30 }],
  ["logo", { logoType: "kitty" }],
  ["logo", { logoLineColors: ["#111111"] }],
  ["logo", { ffExtras: { logo_position: "top" } }],
  ["logo", { ffExtras: { logo_spin_speed: 3 } }],
  ["logo", { ffExtras: { logo_spin_tilt: 10 } }],
  ["logo", { ffExtras: { logo_preserve_aspect_ratio: true } }],
  ["logo", { ffExtras: { logo_spin: true } }],
  ["sysinfo", { showSysinfo: false }],
  ["sysinfo", { runAtStart: false }],
  ["sysinfo", { showSysinfoIcons: true }],
  ["sysinfo", { showTemps: true }],
  ["sysinfo", { barTrafficLight: true }],
  ["sysinfo", { alignValues: true }],
  ["sysinfo", { treePrefixes: true }],
  ["sysinfo", { sysinfoStyle: "kompakt" }],
  ["sysinfo", { sysinfoColorOwn: false }],
  ["sysinfo", { barModeOwn: true }],
  ["sysinfo", { sysinfoSeparatorOwn: true }],
  ["sysinfo", { sysinfoColor: "#000000" }],
  ["sysinfo", { valueColor: "#000000" }],
  ["sysinfo", { sysinfoSeparator: " > " }],
  ["sysinfo", { alignGap: 2 }],
  ["sysinfo", { barMode: "bar" }],
  ["sysinfo", { groupBox: "none" }],
  ["sysinfo", { groupTitles: [] }],
  ["sysinfo", { itemLabels: {} }],
  ["sysinfo", { itemIcons: { cpu: "x" } }],
  ["sysinfo", { sysinfoModules: ["cpu", "os"] }],
  ["sysinfo", { ffExtras: { key_language: "en" } }],
  ["sysinfo", { ffExtras: { size_ndigits: 2 } }],
  ["sysinfo", { ffExtras: { disk_health: true } }],
  ["sysinfo", { ffExtras: { show_all_ips: true } }],
  ["prompt", { accent: "#000000" }],
  ["prompt", { separator: "none" }],
  ["prompt", { transient: true }],
  ["prompt", { shortDir: true }],
  ["prompt", { promptTwoLine: true }],
  ["prompt", { rightPrompt: "time" }],
  ["prompt", { promptSymbol: "»" }],
  ["prompt", { segments: ["dir", "user", "git"] }],
  ["prompt", { segColors: {} }],
  ["prompt", { promptRules: [{ module: "username", show: "always", min_seconds: null }] }],
  ["prompt", { promptRules: [{ module: "cmd_duration", show: null, min_seconds: 0 }] }],
  ["prompt", { segmentSymbols: { git: "g" } }],
];

describe("zone comparators", () => {
  const base = record();

  it.each(marks)("%s marks a change of %j, and only that zone", (zone, change) => {
    expect(changedZones({ ...base, ...change }, base)).toEqual([zone]);
  });

  it.each([
    ["colours ignore case", { bg: base.bg.toUpperCase(), accent: base.accent.toUpperCase(), sysinfoColor: base.sysinfoColor.toUpperCase() }],
    ["opacity by hundredths", { opacity: base.opacity + 0.004 }],
    ["absent flags as false", { blur: undefined as unknown as boolean, treePrefixes: undefined as unknown as boolean }],
    ["absent line height as 100", { lineHeightPercent: undefined as unknown as number }],
    ["absent cursor colour as empty", { cursorColor: "" }],
    ["absent gradient end as empty", { logoGradientTo: "" }],
    ["absent own flags as true", { sysinfoColorOwn: undefined as unknown as boolean }],
    ["absent extras as none", { ffExtras: {} }],
    ["absent right prompt as empty", { rightPrompt: "" as unknown as null }],
    ["an untitled box as one without a title", { groupTitles: [...base.groupTitles, ""] }],
    ["a rule that sets nothing as none", { promptRules: [{ module: "username", show: null, min_seconds: null }] }],
  ])("%s", (_label, change) => {
    const b = { ...base, lineHeightPercent: 100, sysinfoColorOwn: true };
    expect(changedZones({ ...b, ...change }, b)).toEqual([]);
  });

  it("opacity beyond a hundredth and a moved image count", () => {
    expect(zoneChanged("background", { ...base, opacity: 0.92 }, base)).toBe(true);
    const withImage = { ...base, backgroundImage: IMG };
    expect(zoneChanged("background", { ...base, backgroundImage: { ...IMG, visibility: 0.504 } }, withImage)).toBe(false);
    expect(zoneChanged("background", { ...base, backgroundImage: { ...IMG, visibility: 0.51 } }, withImage)).toBe(true);
  });

  it("reports unchanged without a baseline", () => {
    expect(changedZones({ ...base, bg: "#000000" }, null)).toEqual([]);
  });
});

describe("maps compare by their entries", () => {
  it("the same segment colours in another key order are no change; another colour is", () => {
    const base = record({ draft_seg_colors: { directory: "#111111", git_branch: "#222222" } });
    const reordered = record({ draft_seg_colors: { git_branch: "#222222", directory: "#111111" } });
    expect(changedZones(reordered, base)).toEqual([]);
    const other = record({ draft_seg_colors: { git_branch: "#333333", directory: "#111111" } });
    expect(changedZones(other, base)).toEqual(["prompt"]);
    const labels = record({ draft_item_labels: { cpu: "CPU", os: "OS" } });
    expect(zoneChanged("sysinfo", record({ draft_item_labels: { os: "OS", cpu: "CPU" } }), labels)).toBe(false);
  });
});
