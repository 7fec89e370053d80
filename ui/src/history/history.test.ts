import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { WorkingDesign } from "../design/record";
import { FakeTransport, failWithKind, failWithText } from "../test/fakeTransport";
import { record } from "../test/records";
import { EntryDropGuard } from "../dialogs/entryDropGuard";
import { DraftHistoryController } from "./controller";
import { canRedo, canUndo, changedZoneCount, emptyHistory, push, redo, undo, zoneCountsAsChanged } from "./draftHistory";
import { buildReplayCalls, buildStepCalls, runReplayCalls } from "./replay";
import { zoneDiffersFromLive } from "./liveMarks";
import { changedZoneCountOf } from "../shell/actions";
import { workbenchSteps } from "../workbench/steps";

const NO_BAR = { elapsed: null, total: null, width: null, border_left: null, border_right: null, color_elapsed: null, color_total: null, color_border: null };

describe("history lists", () => {
  it("keeps 100 undo steps after 101 recorded refreshes; the first state is gone", () => {
    let h = emptyHistory<number>();
    for (let i = 0; i <= 100; i++) h = push(h, i);
    let current = 101;
    let steps = 0;
    for (let s = undo(h, current); s; s = undo(h, current)) {
      h = s.history;
      current = s.target;
      steps++;
    }
    expect([steps, current]).toEqual([100, 1]);
    expect(h.future).toHaveLength(100);
  });

  it("undo then redo returns; a new refresh drops the redo", () => {
    const h = push(push(emptyHistory<string>(), "a"), "b");
    const u = undo(h, "c")!;
    expect([u.target, u.history]).toEqual(["b", { past: ["a"], future: ["c"] }]);
    const r = redo(u.history, "b")!;
    expect([r.target, r.history]).toEqual(["c", { past: ["a", "b"], future: [] }]);
    expect(canRedo(push(u.history, "b"))).toBe(false);
    expect(undo(emptyHistory<string>(), "x")).toBeNull();
    expect(redo(emptyHistory<string>(), "x")).toBeNull();
    expect(canUndo(h)).toBe(true);
  });
});

describe("changed-zone count", () => {
  const base = record();
  const keyed = (...zones: Array<[string, string]>) => Object.fromEntries(zones.map(([zone, state]) => [zone, { zone, state }]));
  it.each([
    ["sync state wins", keyed(["window", "draft_changed"], ["prompt", "drifted"], ["logo", "in_sync"], ["font", "in_sync"], ["sysinfo", "not_installed"]), base, base, 2],
    ["own comparison without sync state", null, { ...base, bg: "#000000", accent: "#000000" }, base, 2],
    ["nothing without baseline", null, base, null, 0],
    ["a zone the sync state does not name falls back", keyed(["window", "in_sync"]), { ...base, bg: "#000000", accent: "#000000" }, base, 1],
  ] as const)("%s", (_l, sync, design, baseline, count) => {
    expect(changedZoneCount(sync, design as WorkingDesign, baseline as WorkingDesign | null)).toBe(count);
  });
});

describe("marks of zones written to one file", () => {
  const conf = ["/h/.config/kitty/kitty.conf"];
  const both = { window: { zone: "window", state: "draft_changed", files: conf }, font: { zone: "font", state: "draft_changed", files: conf } };
  const dots = (design: WorkingDesign, baseline: WorkingDesign) =>
    (["background", "fontCursor"] as const).filter((z) => zoneCountsAsChanged(z, both, design, baseline));
  // The live file shows what the draft sets, apart from `changes`.
  const live = { live_bg: "#202020", live_fg: "#eeeeee", draft_fg: "#eeeeee", live_font_family: "Fira Code", live_font_size: 12, live_cursor_style: "beam", live_line_height_percent: 110, live_letter_spacing_px: 1, live_cursor_blink: true, live_cursor_trail: false, live_opacity: 0.9, live_blur: false, live_hide_decorations: false };
  const at = (changes: Record<string, unknown>) => record({ ...live, ...changes });
  it.each([
    ["an undone background after an apply marks the window only", at({ draft_bg: "#11141a", live_bg: "#1e1e2e" }), at({ draft_bg: "#1e1e2e", live_bg: "#1e1e2e" }), ["background"]],
    ["a font the live file does not have marks the font only", at({ draft_font_family: "Hack" }), at({}), ["fontCursor"]],
    ["a file only written anew in the program's form marks neither", at({}), at({}), []],
    ["a palette the live file does not have marks the window", at({ draft_ansi: Array(16).fill("#111111"), live_ansi: Array(16).fill("#222222") }), at({ draft_ansi: Array(16).fill("#111111") }), ["background"]],
  ] as const)("%s", (_l, design, baseline, marked) => {
    expect(dots(design, baseline)).toEqual(marked);
  });
});

describe("a zone against the live system", () => {
  it.each([
    ["an untitled box the file reads back", { draft_group_titles: ["Hardware"], live_group_titles: ["Hardware", ""] }, false],
    ["a box with another title", { draft_group_titles: ["Hardware"], live_group_titles: ["Hardware", "Extra"] }, true],
    ["a value the draft leaves unset", { draft_group_titles: null, live_group_titles: ["Extra"] }, false],
  ])("%s", (_l, view, differs) => {
    expect(zoneDiffersFromLive("sysinfo", view)).toBe(differs);
  });
});

describe("replay calls", () => {
  it("put the target back in the fixed order with exact arguments", () => {
    const current = record({ draft_padding: 6, draft_item_labels: { cpu: "Prozessor" }, draft_seg_colors: { git: "#111111" } });
    const target = record({ draft_item_labels: {}, draft_prompt: { rules: [{ module: "username", show: "always", min_seconds: null }], symbol: "»", segment_symbols: { dir: "d", rust: "r" }, two_line: true } });
    expect(buildReplayCalls(target, current)).toEqual([
      { cmd: "v2_save_draft_colors", args: { terminalId: "kitty", bgHex: "#202020", fgHex: "#eeeeee" } },
      { cmd: "v2_save_draft_transparency", args: { opacity: 0.9, blur: false } },
      { cmd: "v2_save_draft_font_cursor", args: { terminalId: "kitty", fontFamily: "Fira Code", fontSize: 12, cursorStyle: "beam" } },
      { cmd: "v2_save_draft_font_spacing", args: { terminalId: "kitty", lineHeightPercent: 110, letterSpacingPx: 1 } },
      { cmd: "v2_save_draft_cursor_effects", args: { terminalId: "kitty", cursorBlink: true, cursorTrail: false } },
      { cmd: "v2_save_draft_cursor_color", args: { terminalId: "kitty", hex: "" } },
      { cmd: "v2_save_draft_window_details", args: { terminalId: "kitty", ansi: null, padding: null, hideDecorations: false } },
      { cmd: "v2_clear_draft_padding", args: { terminalId: "kitty" } },
      { cmd: "v2_save_draft_background_image", args: { terminalId: "kitty", path: "", fit: null, visibility: null, position: null, linear: null, tintGaps: null, flip: null } },
      {
        cmd: "v2_save_draft_fastfetch",
        args: {
          args: {
            showLogo: true, logoStyle: "minimal", logoText: null, logoLetters: null, logoLetterStyle: "block", logoSmall: false,
            logoDistro: null, logoColor: "", logoGradientTo: "", logoType: "auto", showSysinfo: true, sysinfoStyle: "standard",
            sysinfoModules: ["os", "cpu"], sysinfoColor: "#a6e3a1", runAtStart: true, barMode: "", barStyle: NO_BAR,
            treePrefixes: false, groupBox: "rounded", groupTitles: ["System"], groupColors: [], sysinfoValueColor: "",
            itemKeyColors: { cpu: "#F38BA8" }, itemValueColors: {}, showSysinfoIcons: false, sysinfoSeparator: "",
            alignValues: false, alignGap: 0, showTemps: false, barTrafficLight: false,
          },
        },
      },
      { cmd: "v2_save_draft_sysinfo_items", args: { itemLabels: { cpu: "" }, itemIcons: {} } },
      { cmd: "v2_save_draft_prompt", args: { segments: ["user", "dir", "git"] } },
      { cmd: "v2_save_draft_prompt_colors", args: { accentHex: "#d97736", segColors: { git: "", dir: "#89b4fa" } } },
      { cmd: "v2_save_draft_prompt_options", args: { addNewline: true, transient: false, separator: "powerline" } },
      { cmd: "v2_save_draft_prompt_details", args: { twoLine: true, symbol: "»", rules: [{ module: "username", show: "always", min_seconds: null }], segmentSymbols: { dir: "d" }, shortDir: false, rightPrompt: "" } },
      { cmd: "v2_save_draft_animation", args: { terminalId: "kitty", change: { kind: "fade", speed: 1, repetitions: 1, transition: "direct", showSysinfo: false, playAtStart: true } } },
    ]);
  });

  it("leaves out the spacing call without adjustable spacing and the padding clear without a padding to clear", () => {
    const caps = { font_line_height: { status: "unsupported" } };
    const names = buildReplayCalls(record({}, caps), record({}, caps)).map((c) => c.cmd);
    expect(names).not.toContain("v2_save_draft_font_spacing");
    expect(names).not.toContain("v2_clear_draft_padding");
    const one = buildReplayCalls(record({}, { font_letter_spacing: { status: "supported" } }), record());
    expect(one.find((c) => c.cmd === "v2_save_draft_font_spacing")?.args).toEqual({ terminalId: "kitty", lineHeightPercent: null, letterSpacingPx: 1 });
  });

  it("sends an image's fields and a custom animation kind as null", () => {
    const image = { path: "/b.png", fit: "cover", visibility: 0.4, position: "center", linear: true, tint_gaps: true, flip: "both" };
    const calls = buildReplayCalls(record({ draft_background_image: image, draft_animation: { kind: "custom" } }), record());
    expect(calls.find((c) => c.cmd === "v2_save_draft_background_image")?.args).toEqual({
      terminalId: "kitty", path: "/b.png", fit: "cover", visibility: 0.4, position: "center", linear: true, tintGaps: true, flip: "both",
    });
    expect((calls.find((c) => c.cmd === "v2_save_draft_animation")?.args.change as { kind: unknown }).kind).toBeNull();
  });

  it("replays the extras with all thirteen values when they differ, and not otherwise", () => {
    const target = record({ draft_ff_extras: { key_language: "en", logo_position: "top" } });
    const current = record({ draft_ff_extras: { key_language: "de", size_ndigits: 2, logo_spin: true } });
    const calls = buildReplayCalls(target, current);
    const at = calls.findIndex((c) => c.cmd === "v2_save_draft_fastfetch_extras");
    expect(calls[at - 1].cmd).toBe("v2_save_draft_fastfetch");
    expect(calls[at].args).toEqual({
      extras: {
        logo_position: "top", logo_preserve_aspect_ratio: false, logo_spin: false, logo_spin_speed: 0, logo_spin_tilt: -32768,
        key_language: "en", size_binary_prefix: "", size_ndigits: -1, space_before_unit: "", trailing_zeros: "",
        disk_health: false, show_empty_ram_slots: false, show_all_ips: false,
      },
    });
    expect(buildReplayCalls(target, target).map((c) => c.cmd)).not.toContain("v2_save_draft_fastfetch_extras");
  });
});

describe("the calls of one step", () => {
  // Opened while another design was applied: what the draft leaves unset shows that design.
  const opened = record({
    draft_bg: "#11141a", draft_separator: null, live_separator: "powerline_arrow",
    draft_group_colors: null, live_group_colors: ["#fabd2f"], draft_transient: null,
  });
  // One background later and applied: the live side is now this design's own.
  const applied = record({
    draft_bg: "#1e1e2e", live_bg: "#1e1e2e", draft_separator: null, live_separator: "none",
    draft_group_colors: null, live_group_colors: ["#7aa2f7"], draft_transient: null,
  });

  it.each([
    ["an undo after an apply takes back the one colour", opened, applied, [
      { cmd: "v2_save_draft_colors", args: { terminalId: "kitty", bgHex: "#11141a", fgHex: null } },
    ]],
    ["its redo puts it back", applied, opened, [
      { cmd: "v2_save_draft_colors", args: { terminalId: "kitty", bgHex: "#1e1e2e", fgHex: null } },
    ]],
    ["a separator set first goes back to what the live prompt shows", record({ draft_separator: null, live_separator: "powerline" }), record({ draft_separator: "arrow", live_separator: "powerline" }), [
      { cmd: "v2_save_draft_prompt_options", args: { addNewline: null, transient: null, separator: "powerline" } },
    ]],
    ["a label taken back is removed, the others stay unsent", record({ draft_item_labels: { os: "System" } }), record({ draft_item_labels: { os: "System", cpu: "Prozessor" } }), [
      { cmd: "v2_save_draft_sysinfo_items", args: { itemLabels: { cpu: "" }, itemIcons: {} } },
    ]],
    ["the same draft writes nothing", record(), record(), []],
  ] as const)("%s", (_label, target, current, calls) => {
    expect(buildStepCalls(target, current)).toEqual(calls);
  });

  it("sends the fetch zone only when it changed, with its untouched layout options left as they are", () => {
    const calls = buildStepCalls(record({ draft_sysinfo_color: "#ff0000" }), record());
    expect(calls.map((c) => c.cmd)).toEqual(["v2_save_draft_fastfetch"]);
    const args = (calls[0].args as { args: Record<string, unknown> }).args;
    expect(args.sysinfoColor).toBe("#ff0000");
    expect([args.groupBox, args.groupTitles, args.showTemps, args.barStyle]).toEqual([null, null, null, null]);
  });

  it("lets the palette go before a new background and sets it by hand only when the background did not bring it back", async () => {
    const palette = (c: string) => Array.from({ length: 16 }, () => c);
    const target = record({ draft_bg: "#000001", draft_ansi: palette("#111111") });
    const current = record({ draft_bg: "#000002", draft_ansi: palette("#222222") });
    const calls = buildStepCalls(target, current);
    for (const [held, sent] of [[palette("#111111"), []], [palette("#333333"), ["v2_save_draft_window_details"]]] as const) {
      const names: string[] = [];
      await runReplayCalls(calls, async (cmd, args) => {
        names.push(cmd);
        if (cmd === "v2_save_draft_window_details") expect(args.ansi).toEqual(names.length === 1 ? [] : palette("#111111"));
        return cmd === "v2_read_terminal_colors" ? { draft_ansi: held } : null;
      });
      expect(names).toEqual(["v2_save_draft_window_details", "v2_save_draft_colors", "v2_read_terminal_colors", ...sent]);
    }
  });
});

describe("running a step", () => {
  let fake: FakeTransport;
  beforeEach(() => {
    fake = new FakeTransport().install();
  });
  afterEach(() => fake.uninstall());

  // The shell's refresh: the record it replaces goes to the history, then the new one is shown.
  function shell(controller: DraftHistoryController, first: WorkingDesign) {
    const state = { current: first as WorkingDesign | null, next: [] as WorkingDesign[], errors: [] as unknown[] };
    const refresh = async () => {
      const rebuilt = state.next.shift() ?? state.current!;
      controller.record(state.current);
      state.current = rebuilt;
    };
    const guard = new EntryDropGuard();
    const ctx = () => ({ current: state.current, refresh, onError: (e: unknown) => void state.errors.push(e), confirmFetchSave: guard.confirm });
    return { state, refresh, ctx, guard };
  }

  it("records a language switch's refresh as one step, and the replay's refresh not at all", async () => {
    const c = new DraftHistoryController();
    const a = record();
    const s = shell(c, a);
    await s.refresh(); // language change: the same design, one step
    expect(c.history.past).toEqual([a]);
    s.state.next.push(a);
    await c.undo(s.ctx());
    expect(c.history).toEqual({ past: [], future: [a] });
    // The draft already holds the step's target: nothing is written.
    expect(fake.names()).toEqual([]);
  });

  it("ignores a second undo while one runs", async () => {
    const c = new DraftHistoryController();
    const s = shell(c, record());
    c.record(record({ draft_bg: "#000001" }));
    c.record(record({ draft_bg: "#000002" }));
    let release: () => void = () => {};
    fake.answer("v2_save_draft_colors", () => new Promise<void>((r) => (release = r)));
    const first = c.undo(s.ctx());
    await c.undo(s.ctx());
    expect(c.running).toBe(true);
    release();
    await first;
    expect(fake.names().filter((n) => n === "v2_save_draft_colors")).toHaveLength(1);
    expect(c.history.past).toHaveLength(1);
    expect(c.running || c.replaying).toBe(false);
  });

  it.each([
    ["a command error", failWithKind("invalid_input", "bad font")],
    ["a text error", failWithText("boom")],
  ])("after %s restores the history and records what the draft holds", async (_label, failure) => {
    const c = new DraftHistoryController();
    const before = record({ draft_bg: "#000001", draft_font_family: "Hack" });
    const now = record({ draft_bg: "#000002" });
    const s = shell(c, now);
    c.record(before);
    fake.fail("v2_save_draft_font_cursor", failure);
    const mixed = record({ draft_bg: "#000001", draft_font_family: "Fira Code" });
    s.state.next.push(mixed);
    await c.undo(s.ctx());
    expect(fake.names()).toEqual(["v2_save_draft_colors", "v2_save_draft_font_cursor"]);
    expect(s.state.errors).toHaveLength(1);
    expect(s.state.current).toBe(mixed);
    expect(c.history).toEqual({ past: [before, now], future: [] });
    expect(c.running || c.replaying).toBe(false);
    // One undo returns to the state before the failed step.
    fake.answer("v2_save_draft_font_cursor", null);
    s.state.next.push(now);
    await c.undo(s.ctx());
    expect(s.state.current).toBe(now);
  });

  it.each([
    ["more entries than the design holds", 150, true],
    ["a file within the limit", null, false],
  ] as const)("on %s the step waits for the user's answer only where it must", async (_label, count, asks) => {
    const c = new DraftHistoryController();
    const s = shell(c, record({ live_fetch_entries_over_limit: count }));
    c.record(record({ draft_bg: "#000001", draft_sysinfo_color: "#000001", live_fetch_entries_over_limit: count }));
    const step = c.undo(s.ctx());
    await Promise.resolve();
    expect([s.guard.asking, fake.names().length > 0]).toEqual([count, !asks]);
    s.guard.answer(true);
    await step;
    expect(fake.names()).toContain("v2_save_draft_fastfetch");
    expect(c.history.future).toHaveLength(1);
  });

  it("does nothing without a design or a target", async () => {
    const c = new DraftHistoryController();
    const confirmFetchSave = async () => true;
    await c.undo({ current: null, refresh: async () => {}, onError: () => {}, confirmFetchSave });
    await c.redo({ current: record(), refresh: async () => {}, onError: () => {}, confirmFetchSave });
    expect(fake.sent).toEqual([]);
  });

  it("resets a rule the current prompt set and the target does not name, while its module stays", () => {
    const rules = (target: WorkingDesign, current: WorkingDesign) =>
      buildReplayCalls(target, current).find((c) => c.cmd === "v2_save_draft_prompt_details")?.args.rules;
    const set = [
      { module: "username", show: "always", min_seconds: null },
      { module: "cmd_duration", show: null, min_seconds: 5 },
    ];
    const current = { ...record(), segments: ["user", "dir"], promptRules: set };
    const named = { module: "cmd_duration", show: null, min_seconds: 2 };
    expect(rules({ ...record(), segments: ["user", "dir"], promptRules: [named] }, current)).toEqual([
      named,
      { module: "username", show: null, min_seconds: null },
    ]);
    expect(rules({ ...record(), segments: ["dir"], promptRules: [] }, current)).toEqual([
      { module: "cmd_duration", show: null, min_seconds: null },
    ]);
    expect(rules({ ...record(), promptRules: [] }, { ...record(), promptRules: [{ module: "username", show: null, min_seconds: null }] })).toEqual([]);
  });
});

describe("change dots and the changed count", () => {
  const base = record();
  const t = (key: string) => key;
  const dots = (sync: Record<string, unknown> | null, design: WorkingDesign, baseline: WorkingDesign) =>
    workbenchSteps(design, baseline, t, sync).filter((s) => s.dirty).length;
  const keyed = (state: string) =>
    Object.fromEntries(["window", "font", "logo", "sysinfo", "prompt"].map((zone) => [zone, { zone, state }]));
  it.each([
    ["a preset just opened, not applied yet", keyed("draft_changed"), base, base, 5],
    ["the same before the sync state is known", null, base, base, 0],
    ["one zone edited, no sync state", null, { ...base, accent: "#000000" }, base, 1],
    ["tools not installed after an apply", { ...keyed("in_sync"), prompt: { zone: "prompt", state: "not_installed" } }, base, base, 0],
  ] as const)("%s: as many dots as the count says", (_l, sync, design, baseline, count) => {
    expect(dots(sync, design, baseline)).toBe(count);
    expect(changedZoneCountOf({ design, baseline, syncZones: sync as never })).toBe(count);
  });
});
