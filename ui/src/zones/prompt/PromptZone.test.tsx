import { cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Language } from "../../i18n";
import { mountZone } from "../mountZone";
import { settle } from "../../test/dom";
import { FakeTransport, failWithKind } from "../../test/fakeTransport";
import { record } from "../../test/records";
import type { ZoneInspectorProps } from "../../workbench/zoneInspectorProps";
import { SysinfoZone } from "../sysinfo/SysinfoZone";
import { PromptZone } from "./PromptZone";
import { offeredSegments } from "./segments";

let fake: FakeTransport;
beforeEach(() => {
  fake = new FakeTransport().install();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  fake.uninstall();
});

const prompt = (p: Record<string, unknown>) => ({ draft_prompt: { rules: [], symbol: null, segment_symbols: {}, two_line: false, ...p } });

const mount = (view: Record<string, unknown>, extra: Partial<ZoneInspectorProps> = {}, language: Language = "en") =>
  mountZone(PromptZone, { zoneId: "prompt" }, view, extra, language);

const click = async (el: HTMLElement) => {
  fireEvent.click(el);
  await settle();
};
const details = () => fake.argsOf("v2_save_draft_prompt_details");
const open = { forceAdvancedOpen: true };

describe("the basic prompt controls", () => {
  it("a clicked git segment shows its colour field above the accent; a change sends that colour alone", async () => {
    mount({}, { segmentId: "git" });
    const labels = Array.from(document.querySelectorAll("[data-setting-id] > .zw-setting-label")).map((l) => l.textContent);
    expect(labels.slice(0, 2)).toEqual(["Block color (Git branch)", "Accent color"]);
    fireEvent.change(screen.getByLabelText("Block color (Git branch)"), { target: { value: "#ABCDEF" } });
    await settle();
    expect(fake.argsOf("v2_save_draft_prompt_colors")).toEqual([{ accentHex: null, segColors: { git: "#abcdef" } }]);
  });

  it("a value picked as it is shown saves nothing; the accent shown is the input character's own colour", async () => {
    mount({ symbol_color: "#4e9a06", draft_right_prompt: "time", ...prompt({ symbol: "λ" }) }, { segmentId: "dir", ...open });
    const accent = screen.getByLabelText("Accent color") as HTMLInputElement;
    expect(accent.value).toBe("#4e9a06");
    fireEvent.change(accent, { target: { value: "#4E9A06" } });
    fireEvent.change(screen.getByLabelText("Block color (Directory)"), { target: { value: "#89B4FA" } });
    await click(within(screen.getByRole("group", { name: "Prompt character" })).getByRole("button", { name: "λ" }));
    await settle();
    expect(fake.names()).toEqual([]);
    fireEvent.change(accent, { target: { value: "#123456" } });
    await settle();
    expect(fake.argsOf("v2_save_draft_prompt_colors")).toEqual([{ accentHex: "#123456", segColors: {} }]);
  });

  it("a segment outside the samples opens the zone without a segment colour", () => {
    mount({}, { segmentId: "nodejs" });
    expect(document.querySelector('[data-setting-id="prompt.segmentColor"]')).toBeNull();
  });

  it("the German texts name the git segment", () => {
    mount({}, { segmentId: "git" }, "de");
    expect(screen.getByText("Bausteinfarbe (Git-Zweig)")).toBeTruthy();
  });

  it("choosing “❯” saves the empty symbol; the own field then shows nothing and the placeholder “❯”", async () => {
    const { rerender } = mount(prompt({ symbol: "λ" }));
    await click(within(screen.getByRole("group", { name: "Prompt character" })).getByRole("button", { name: "❯" }));
    expect(details()).toEqual([{ twoLine: null, symbol: "", rules: null, segmentSymbols: null }]);
    rerender(prompt({ symbol: "" }));
    const own = screen.getByRole("textbox", { name: "Own input character (Enter to apply)" }) as HTMLInputElement;
    expect([own.value, own.placeholder, own.maxLength]).toEqual(["", "❯", 16]);
    expect(within(screen.getByRole("group", { name: "Prompt character" })).getByRole("button", { name: "❯" }).getAttribute("aria-pressed")).toBe("true");
  });

  it("separator, two lines and the own-format note", async () => {
    mount({ live_prompt_own_format: true });
    expect(screen.getByTestId("prompt-own-format").textContent).toContain("Zarnwick writes its own layout in its place");
    await click(screen.getByRole("button", { name: "Slant (spaced)" }));
    await click(screen.getByRole("switch", { name: "Two lines" }));
    expect(fake.argsOf("v2_save_draft_prompt_options")).toEqual([{ addNewline: null, transient: null, separator: "slant_spaced" }]);
    expect(details()).toEqual([{ twoLine: true, symbol: null, rules: null, segmentSymbols: null }]);
  });
});

describe("the advanced prompt controls", () => {
  it("without chip modules the six samples are offered; with them only their ui ids", () => {
    expect(offeredSegments([])).toEqual(["user", "dir", "git", "time", "status", "rust"]);
    expect(offeredSegments([{ id: "nodejs", ui_id: "node", is_chip: true }, { id: "aws", ui_id: null, is_chip: false }])).toEqual(["node"]);
    mount({ draft_segments: ["dir"] }, open);
    const add = within(screen.getByRole("group", { name: "Add block" })).getAllByRole("button");
    expect(add.map((b) => b.textContent)).toEqual(["+ User", "+ Git branch", "+ Time", "+ Status", "+ Toolchain"]);
  });

  it("adding appends; the only segment cannot be switched off; the protected note lists own blocks", async () => {
    mount({ draft_segments: ["dir"], protected_modules: ["custom.foo", "aws"] }, open);
    await click(screen.getByRole("switch", { name: "Toggle Directory" }));
    expect(fake.sent).toEqual([]);
    await click(screen.getByRole("button", { name: "+ Time" }));
    expect(fake.argsOf("v2_save_draft_prompt")).toEqual([{ segments: ["dir", "time"] }]);
    expect(screen.getByText("These own blocks stay untouched: custom.foo, aws")).toBeTruthy();
  });

  it("a segment symbol is saved alone; “×” saves the empty text", async () => {
    mount({ ...prompt({ segment_symbols: { git: "⎇" } }), draft_segments: ["git"] }, open);
    await click(screen.getByRole("button", { name: "Use \uf418 for Git branch" }));
    await click(screen.getByRole("button", { name: "Reset the symbol of Git branch" }));
    expect(details().map((d) => d.segmentSymbols)).toEqual([{ git: "\uf418" }, { git: "" }]);
    expect(screen.getByRole("button", { name: "Use ⎇ for Git branch" }).getAttribute("aria-pressed")).toBe("true");
  });

  it("typing 900 seconds saves 900 and the slider then reaches 900", async () => {
    const rules = [{ module: "cmd_duration", show: null, min_seconds: null }, { module: "username", show: null, min_seconds: null }];
    const { rerender } = mount(prompt({ rules }), open);
    const number = screen.getByRole("spinbutton", { name: "Show duration from (s)" });
    fireEvent.focus(number);
    fireEvent.change(number, { target: { value: "900" } });
    fireEvent.keyDown(number, { key: "Enter" });
    await settle();
    expect(details()[0].rules).toEqual([{ module: "cmd_duration", show: null, min_seconds: 900 }]);
    rerender(prompt({ rules: [{ module: "cmd_duration", show: null, min_seconds: 900 }] }));
    expect((screen.getByRole("slider", { name: "Show duration from" }) as HTMLInputElement).value).toBe("900");
  });

  it("a user-name rule offers “only over SSH or as root”", async () => {
    mount(prompt({ rules: [{ module: "username", show: null, min_seconds: null }] }), open);
    const group = screen.getByRole("group", { name: "User name" });
    expect(within(group).getAllByRole("button").map((b) => b.textContent)).toEqual(["only over SSH or as root", "always"]);
    await click(within(group).getByRole("button", { name: "always" }));
    expect(details()[0].rules).toEqual([{ module: "username", show: "always", min_seconds: null }]);
  });

  it("the right prompt: its notes, and off saving the empty text", async () => {
    mount({ draft_right_prompt: "cmd_duration" }, open);
    expect(screen.getByText("Appears only after a command that ran longer than 2 seconds.")).toBeTruthy();
    expect(screen.getByText(/only together with ble\.sh/)).toBeTruthy();
    await click(within(screen.getByRole("group", { name: "Right prompt" })).getByRole("button", { name: "Off" }));
    expect(details()).toEqual([{ twoLine: null, symbol: null, rules: null, segmentSymbols: null, rightPrompt: "" }]);
  });

  it("counts seven advanced controls, eight with rules", () => {
    mount(prompt({ rules: [{ module: "hostname" }] }));
    expect(screen.getAllByRole("tab").some((t) => t.textContent?.includes("8"))).toBe(true);
  });
});

describe("the prompt reset", () => {
  const baseline = () =>
    record({
      draft_segments: ["user", "dir"],
      draft_seg_colors: { dir: "#89b4fa" },
      draft_separator: "rounded",
      draft_add_newline: false,
      ...prompt({ symbol: null, segment_symbols: { dir: "▸" }, rules: [] }),
    });
  const changed = () =>
    record({
      draft_segments: ["dir", "git"],
      draft_seg_colors: { dir: "#000000", git: "#ff0000" },
      draft_separator: "slant",
      draft_right_prompt: "time",
      ...prompt({ symbol: "λ", segment_symbols: { git: "⎇" }, two_line: true }),
    });

  it("restores the baseline, sending colours added since as empty texts (golden log)", async () => {
    const { refreshDraft } = mount({}, { design: changed(), baseline: baseline() });
    await click(screen.getByRole("button", { name: /↺/ }));
    expect(fake.sent).toEqual([
      { cmd: "v2_save_draft_prompt", args: { segments: ["user", "dir"] } },
      { cmd: "v2_save_draft_prompt_colors", args: { accentHex: null, segColors: { dir: "#89b4fa", git: "" } } },
      { cmd: "v2_save_draft_prompt_options", args: { addNewline: false, transient: null, separator: "rounded" } },
      {
        cmd: "v2_save_draft_prompt_details",
        args: { twoLine: false, symbol: "", rules: null, segmentSymbols: { user: "", dir: "▸" }, shortDir: false, rightPrompt: "" },
      },
    ]);
    expect(refreshDraft).toHaveBeenCalledTimes(1);
  });

  it("stops at its first failure", async () => {
    fake.fail("v2_save_draft_prompt_colors", failWithKind("io", "kaputt"));
    const { onError } = mount({}, { design: changed(), baseline: baseline() });
    await click(screen.getByRole("button", { name: /↺/ }));
    expect(fake.names()).toEqual(["v2_save_draft_prompt", "v2_save_draft_prompt_colors"]);
    expect(onError).toHaveBeenCalledTimes(1);
  });
});

describe("the zone file imports", () => {
  const chooser = (zone: string) => document.querySelector(`[data-setting-id="${zone}.fileImport"] input[type=file]`) as HTMLInputElement;

  it.each([
    ["prompt", PromptZone, { zoneId: "prompt" }],
    ["sysinfo", SysinfoZone, { zoneId: "sysinfo" }],
  ] as const)("%s: a file over 512 KiB is refused unread; a refusal shows inline and leaves the draft", async (zone, Zone, base) => {
    const { refreshDraft } = mountZone(Zone, base as Partial<ZoneInspectorProps>, {}, open);
    const big = new File([new Uint8Array(600 * 1024)], "big.txt");
    const read = vi.spyOn(big, "text");
    fireEvent.change(chooser(zone), { target: { files: [big] } });
    await settle();
    expect(read).not.toHaveBeenCalled();
    expect(fake.sent).toEqual([]);
    expect(screen.getByRole("alert")).toBeTruthy();

    fake.fail("v2_import_zone_file", failWithKind("parse", "bad file"));
    fireEvent.change(chooser(zone), { target: { files: [new File(["x = ["], "own.toml")] } });
    await settle();
    expect(fake.sent).toEqual([{ cmd: "v2_import_zone_file", args: { terminalId: "kitty", zone, content: "x = [" } }]);
    expect(screen.getByRole("alert").textContent).not.toBe("");
    expect(refreshDraft).not.toHaveBeenCalled();
  });
});

describe("every text the zones draw comes from the catalogue", () => {
  const everything = {
    draft_bar_mode: "bar",
    draft_group_box: "rounded",
    draft_show_temps: true,
    draft_align_values: true,
    draft_right_prompt: "status",
    draft_sysinfo_modules: ["os", "break", "localip"],
    draft_ff_extras: { key_language: "fr" },
    live_prompt_own_format: true,
    protected_modules: ["aws"],
    ...prompt({ rules: [{ module: "username" }, { module: "hostname" }, { module: "cmd_duration" }] }),
  };
  it.each(["de", "en"] as const)("%s: no key shows through", (language) => {
    const modules = [{ id: "os", label: "os", ff_key: "OS", icon: "", has_key: true, val: "x" }];
    mountZone(SysinfoZone, { zoneId: "sysinfo", fastfetchModules: modules }, everything, open, language);
    mountZone(PromptZone, { zoneId: "prompt", segmentId: "git" }, everything, open, language);
    const html = document.body.innerHTML;
    expect(html).not.toMatch(/(sysinfoZone|promptZone|catalogNames|fileImport|inspector|controls)\.[A-Za-z_]+/);
  });
});
