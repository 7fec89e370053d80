import { describe, expect, it } from "vitest";
import { record } from "../test/records";
import { keepImageData } from "./controller";
import { keyAction } from "./keyboard";
import {
  SAMPLE_DATA_KEY,
  applySymbolFont,
  chooseTerminal,
  interruptedCount,
  readSampleData,
  symbolFontValue,
  syncZoneOf,
  writeSampleData,
  zoneDisplayStatus,
} from "./rules";

const catalogue = {
  terminals: [
    { id: "alacritty", name: "Alacritty", installed: false },
    { id: "wezterm", name: "WezTerm", installed: true },
    { id: "kitty", name: "Kitty", installed: true },
  ],
};

describe("the terminal the page starts with", () => {
  it.each([
    ["found by name, ignoring case", { terminal_found: true, terminal_name: "wEZterm" }, catalogue, "wezterm"],
    ["found but not installed still wins", { terminal_found: true, terminal_name: "alacritty" }, catalogue, "alacritty"],
    // The edge case: the running terminal is one the catalogue lacks; others are installed.
    ["found name unknown to the catalogue", { terminal_found: true, terminal_name: "xterm" }, catalogue, "kitty"],
    ["none found: the first installed", { terminal_found: false, terminal_name: "Kitty" }, catalogue, "wezterm"],
    ["found without a name", { terminal_found: true }, catalogue, "wezterm"],
    ["nothing installed", {}, { terminals: [{ id: "foot", name: "Foot", installed: false }] }, "kitty"],
    ["no catalogue terminals", {}, {}, "kitty"],
  ])("%s", (_label, status, cat, expected) => {
    expect(chooseTerminal(status, cat)).toBe(expected);
  });

  it("keeps kitty for an unknown found name even when kitty is not listed", () => {
    const others = { terminals: [{ id: "wezterm", name: "WezTerm", installed: true }] };
    expect(chooseTerminal({ terminal_found: true, terminal_name: "Konsole" }, others)).toBe("kitty");
  });
});

describe("the symbol font's CSS value", () => {
  it.each([
    ["Symbols Nerd Font Mono", "'Symbols Nerd Font Mono'"],
    [`Evil'; } body { x: url("a"), b\\`, "'Evil  body  x: urla b'"],
    ["  Hack Nerd Font  ", "'Hack Nerd Font'"],
    [`"'";(){},\\`, null],
    ["", null],
  ])("%j gives %j", (family, expected) => {
    expect(symbolFontValue(family)).toBe(expected);
  });

  it("sets the variable for a family and removes it for none", () => {
    const root = document.createElement("div");
    applySymbolFont("Hack Nerd Font", root);
    expect(root.style.getPropertyValue("--zw-symbol-font")).toBe("'Hack Nerd Font'");
    applySymbolFont(null, root);
    expect(root.style.getPropertyValue("--zw-symbol-font")).toBe("");
    applySymbolFont("Hack Nerd Font", root);
    applySymbolFont(" ", root);
    expect(root.style.getPropertyValue("--zw-symbol-font")).toBe("");
  });
});

describe("zones", () => {
  it.each([
    ["background", "window"],
    ["font-cursor", "font"],
    ["logo", "logo"],
    ["sysinfo", "sysinfo"],
    ["prompt", "prompt"],
    ["seg-git", "prompt"],
    ["fontCursor", null],
    ["window", null],
  ])("page zone %s is sync zone %s", (zone, expected) => {
    expect(syncZoneOf(zone)).toBe(expected);
  });

  it.each([
    ["not_installed", false, "notInstalled"],
    ["unknown", true, "unknown"],
    ["drifted", false, "external"],
    ["draft_changed", true, "draft"],
    ["in_sync", true, "applied"],
    ["in_sync", false, "same"],
  ])("state %s (applied this session: %s) shows %s", (state, applied, expected) => {
    expect(zoneDisplayStatus(state, applied)).toBe(expected);
  });
});

describe("interrupted changes in a scan reply", () => {
  it.each([
    ["a list", [{}, {}], 2],
    ["the report, 1 + 2 + 0", { candidates: [{}], orphaned_temp_files: [{}, {}], unreadable: [{}, {}], damaged_journals: [] }, 3],
    ["an empty report", { candidates: [] }, 0],
    ["no object", "nonsense", null],
  ])("%s", (_label, reply, expected) => {
    expect(interruptedCount(reply)).toBe(expected);
  });
});

describe("sample data flag", () => {
  const memory = (value: string | null) => {
    const items = new Map<string, string>(value === null ? [] : [[SAMPLE_DATA_KEY, value]]);
    return { items, getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
  };

  it.each([
    ["1", true],
    ["0", false],
    ["true", false],
    [null, false],
  ])("stored %j reads as %s", (stored, expected) => {
    expect(readSampleData(memory(stored))).toBe(expected);
  });

  it("writes 1 and 0", () => {
    const storage = memory(null);
    writeSampleData(true, storage);
    expect(storage.items.get(SAMPLE_DATA_KEY)).toBe("1");
    writeSampleData(false, storage);
    expect(storage.items.get(SAMPLE_DATA_KEY)).toBe("0");
  });
});

describe("image data across a new record", () => {
  const withImages = (changes: Record<string, unknown>) => ({
    ...record({ draft_logo_style: "image", draft_logo_image_path: "/p/logo.png", draft_background_image: { path: "/p/bg.png" }, ...changes }),
  });
  const previous = { ...withImages({}), logoImageDataUrl: "data:logo", backgroundImageDataUrl: "data:bg" };

  it.each([
    ["same paths keep both", {}, "data:logo", "data:bg"],
    ["a new logo path drops the logo's", { draft_logo_image_path: "/p/other.png" }, null, "data:bg"],
    ["a logo style other than image drops the logo's", { draft_logo_style: "minimal" }, null, "data:bg"],
    ["a new background path drops the background's", { draft_background_image: { path: "/p/bg2.png" } }, "data:logo", null],
    ["a removed background drops it", { draft_background_image_cleared: true }, "data:logo", null],
  ])("%s", (_label, changes, logo, bg) => {
    const next = keepImageData(previous, withImages(changes));
    expect([next.logoImageDataUrl, next.backgroundImageDataUrl]).toEqual([logo, bg]);
  });
});

describe("page keys", () => {
  const input = document.createElement("input");
  const area = document.createElement("textarea");
  const editable = document.createElement("div");
  editable.setAttribute("contenteditable", "true");
  document.body.append(input, area, editable);
  const canvas = { screen: "canvas", modal: null, confirm: null, systemHubOpen: false } as const;
  const gallery = { ...canvas, screen: "gallery" } as const;
  const press = (key: string, extra: Partial<{ shiftKey: boolean; metaKey: boolean; target: EventTarget }> = {}) => ({
    key,
    ctrlKey: !extra.metaKey,
    metaKey: extra.metaKey ?? false,
    shiftKey: extra.shiftKey ?? false,
    target: extra.target ?? document.body,
  });

  it.each([
    ["Ctrl+Z on the canvas undoes", press("z"), canvas, "undo"],
    ["Ctrl+Shift+Z redoes", press("Z", { shiftKey: true }), canvas, "redo"],
    ["Meta+Y redoes", press("y", { metaKey: true }), canvas, "redo"],
    ["Ctrl+Z in a text field does nothing", press("z", { target: input }), canvas, null],
    ["Ctrl+Z in a text area does nothing", press("z", { target: area }), canvas, null],
    ["Ctrl+Z in an editable element does nothing", press("z", { target: editable }), canvas, null],
    ["Ctrl+Y on the gallery does nothing", press("y"), gallery, null],
    ["Ctrl+Z with a dialog open does nothing", press("z"), { ...canvas, modal: "tools" }, null],
    ["Ctrl+Z with the hub open does nothing", press("z"), { ...canvas, systemHubOpen: true }, null],
    ["Ctrl+K on the gallery toggles the palette", press("K"), gallery, "palette"],
    ["Ctrl+K in a text field still toggles the palette", press("k", { target: input }), canvas, "palette"],
    ["Ctrl+K during a confirmation does nothing", press("k"), { ...canvas, confirm: "apply" }, null],
    ["Ctrl+S on the canvas opens saving", press("s"), canvas, "save"],
    ["Ctrl+S on the gallery does nothing", press("s"), gallery, null],
    ["Ctrl+S during a confirmation does nothing", press("s"), { ...canvas, confirm: "restore" }, null],
    ["Z alone does nothing", { ...press("z"), ctrlKey: false }, canvas, null],
  ] as const)("%s", (_label, key, state, expected) => {
    expect(keyAction(key, state)).toBe(expected);
  });
});
