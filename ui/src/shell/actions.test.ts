import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { CATALOGUE, translate } from "../i18n";
import { FakeTransport, failWithText } from "../test/fakeTransport";
import { record } from "../test/records";
import { createSharedActions, type ActionHost } from "./actions";
import type { RootState } from "./state";

type Host = ActionHost & { toasts: string[]; failures: unknown[]; patches: Partial<RootState>[]; refreshes: number; reloads: number };

function host(language: "de" | "en", state: Partial<ReturnType<ActionHost["state"]>> = {}): Host {
  const current = { design: record(), baseline: record(), myDesigns: [], terminalId: "kitty", syncZones: null, catalogue: null, ...state };
  const h: Host = {
    toasts: [],
    failures: [],
    patches: [],
    refreshes: 0,
    reloads: 0,
    state: () => current,
    update: (patch) => {
      h.patches.push(patch);
      Object.assign(current, patch);
    },
    toast: (text) => h.toasts.push(text),
    fail: (error) => h.failures.push(error),
    t: (key, values, fallback) => translate(CATALOGUE, language, key, values, fallback),
    refreshDraft: async () => void h.refreshes++,
    reloadMyDesigns: async () => void h.reloads++,
    now: () => new Date(2026, 0, 2, 7, 5),
  };
  return h;
}

let fake: FakeTransport;
beforeEach(() => {
  fake = new FakeTransport()
    .answer("v2_save_theme_pair", { light_design_id: "a", dark_design_id: "b", follow_system: true })
    .answer("v2_import_mirv", { id: "x", name: "Import" })
    .answer("v2_export_current_draft_mirv", "/h/Nacht.mirv")
    .answer("v2_launch_test_terminal", "Kitty")
    .answer("v2_save_my_design", { id: "new1", name: "Neu (2)" })
    .install();
});
afterEach(() => fake.uninstall());

type Row = [string, "de" | "en", (a: ReturnType<typeof createSharedActions>) => Promise<unknown>, string[], string, number];

describe("shared actions", () => {
  const rows: Row[] = [
    ["pair saved", "en", (a) => a.saveThemePair("a", "b", true), ["v2_save_theme_pair"], "Light/dark pair saved", 0],
    ["deleted", "en", (a) => a.deleteMyDesign("m1", "Nacht"), ["v2_delete_my_design"], "“Nacht” deleted", 1],
    ["renamed, German in both", "en", (a) => a.renameMyDesign("m1", "Tag"), ["v2_rename_my_design"], "In „Tag“ umbenannt", 1],
    ["imported, German in both", "en", (a) => a.importDesignFileText("{}"), ["v2_import_mirv"], "„Import“ importiert", 1],
    ["exported", "de", (a) => a.exportDesignFile(), ["v2_export_current_draft_mirv"], "Design als .mirv gespeichert: /h/Nacht.mirv", 0],
    ["timeline marked", "de", (a) => a.markTimelineState(), ["v2_save_timeline_snapshot"], "Stand im Zeitstrahl gemerkt (07:05)", 0],
    ["timeline loaded", "en", (a) => a.loadTimelineState("s1"), ["v2_load_timeline_snapshot"], "State loaded from the timeline", 0],
    ["test terminal, clean", "de", (a) => a.openTestTerminal(), ["v2_launch_test_terminal"], "Kitty zum Testen geöffnet.", 0],
  ];

  it.each(rows)("%s", async (_label, language, run, sent, toast, reloads) => {
    const h = host(language);
    await run(createSharedActions(h));
    expect(fake.names()).toEqual(sent);
    expect([h.toasts, h.failures, h.reloads]).toEqual([[toast], [], reloads]);
  });

  it("exports a design that bears a preset's stored name under the name the page shows", async () => {
    const catalogue = { presets: [{ id: "solarized-light", name: "Solarized Light (Hell)" }] };
    for (const language of ["de", "en"] as const) {
      const h = host(language, { design: { ...record(), name: "Solarized Light (Hell)" }, catalogue });
      await createSharedActions(h).exportDesignFile();
    }
    expect(fake.sent.map((s) => s.args)).toEqual([{ name: "Solarized Light" }, { name: "Solarized Light" }]);
  });

  it("sends the exact arguments", async () => {
    const a = createSharedActions(host("de"));
    await a.markTimelineState();
    await a.renameMyDesign("m1", "Tag");
    await a.openHandbook("mirv-format");
    expect(fake.sent.map((s) => s.args)).toEqual([
      { name: "Nacht", bgHex: "#202020", fgHex: "#eeeeee", fontFamily: "Fira Code", fontSize: 12, cursorStyle: "beam", segments: ["user", "dir", "git"], timeLabel: "07:05" },
      { id: "m1", newName: "Tag" },
      { lang: "de", anchor: "mirv-format" },
    ]);
  });

  it.each([
    ["one zone", { window: { zone: "window", state: "draft_changed", drifted_files: [] } }, "en", "Kitty opened. Note: 1 changed area in the draft is not applied yet — click Apply first."],
    ["two zones", { window: { zone: "window", state: "drifted", drifted_files: [] }, font: { zone: "font", state: "draft_changed", drifted_files: [] } }, "de", "Kitty geöffnet. Hinweis: 2 geänderte Bereiche im Entwurf sind noch nicht angewendet — klicke erst auf Anwenden."],
  ])("a test terminal with %s changed says so", async (_label, syncZones, language, text) => {
    const h = host(language as "de" | "en", { syncZones });
    await createSharedActions(h).openTestTerminal();
    expect(h.toasts).toEqual([text]);
  });

  it.each([
    ["Kitty (Testfenster)", "Kitty (Testfenster) – opened, nothing was applied."],
    ["Kitty", "Kitty opened with your draft – nothing was applied."],
  ])("a real terminal reporting %j", async (reply, text) => {
    fake.answer("v2_launch_draft_preview_terminal", reply);
    const h = host("en");
    await createSharedActions(h).openRealTerminalWithDraft();
    expect(h.toasts).toEqual([text]);
  });

  it("saving as new takes the reply's id and name; without a design it rejects to the dialog", async () => {
    const h = host("de");
    await createSharedActions(h).saveAsNewDesign("Neu");
    expect([h.state().design?.id, h.state().design?.name, h.toasts, h.reloads]).toEqual(["new1", "Neu (2)", ["Entwurf „Neu (2)“ gespeichert"], 1]);
    const empty = host("en", { design: null });
    await expect(createSharedActions(empty).saveAsNewDesign("x")).rejects.toThrow("No draft loaded.");
    expect(empty.failures).toEqual([]);
  });

  it("saving into the loaded design needs one of the user's own and rejects to the dialog", async () => {
    const foreign = host("en");
    await expect(createSharedActions(foreign).saveIntoLoadedDesign()).rejects.toThrow("No design of your own is loaded.");
    expect(foreign.failures).toEqual([]);
    const own = host("de", { myDesigns: [{ id: "d1", name: "Nacht" }] });
    await createSharedActions(own).saveIntoLoadedDesign();
    expect(fake.sent.at(-1)).toMatchObject({ cmd: "v2_update_my_design", args: { id: "d1", name: "Nacht" } });
    expect(own.toasts).toEqual(["Vorlage „Nacht“ aktualisiert"]);
  });

  it("a failed rename goes to the failure handler and tells the gallery to keep its field", async () => {
    fake.fail("v2_rename_my_design", failWithText("name taken"));
    const h = host("de");
    expect(await createSharedActions(h).renameMyDesign("m1", "Tag")).toBe(false);
    expect([h.toasts, h.reloads, String(h.failures[0])]).toEqual([[], 0, "Error: name taken"]);
  });

  it("marking the timeline without a design does nothing", async () => {
    const h = host("de", { design: null });
    await createSharedActions(h).markTimelineState();
    expect([fake.sent, h.toasts]).toEqual([[], []]);
  });
});
