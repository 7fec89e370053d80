import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { buildWorkingDesign } from "./record";
import { fastfetchArgs } from "./fastfetchArgs";
import { buildReplayCalls } from "../history/replay";
import { fastfetchModules } from "../dialogs/presets/rules";

// Views of users' files taken over by the program, and the save record the backend's zone-save
// tests build from each: the page must build the very same record, or those tests would save
// something the page never sends.
const FIXTURES = resolve(process.cwd(), "../tests/apply/zone_save/fixtures/page_args.json");
const records = JSON.parse(readFileSync(FIXTURES, "utf8")) as {
  view: Record<string, unknown>;
  changes: Record<string, unknown>;
  args: Record<string, unknown>;
}[];

describe("the fetch zone's save record", () => {
  it.each(records.map((r, i) => [i, r] as const))("record %i is the one the backend's tests send", (_, r) => {
    const design = buildWorkingDesign(r.view, {}, { id: "d", name: "Draft" });
    expect(fastfetchArgs(design, r.changes)).toEqual(r.args);
  });
});

// The undo's two saves that reach the fastfetch file and the presets dialog's modules, recorded
// the same way: the backend's tests replay and load exactly what the page sends.
const SAVES = resolve(process.cwd(), "../tests/apply/zone_save/fixtures/page_saves.json");
const saves = JSON.parse(readFileSync(SAVES, "utf8")) as {
  replays: {
    target: Record<string, unknown>;
    current: Record<string, unknown>;
    fastfetch: Record<string, unknown>;
    sysinfo_items: Record<string, unknown>;
  }[];
  presets: { reply: unknown; modules: string[] }[];
};

describe("the undo's and the presets dialog's saves", () => {
  it.each(saves.replays.map((r, i) => [i, r] as const))("replay %i sends what the backend's tests send", (_, r) => {
    const design = (view: Record<string, unknown>) => buildWorkingDesign(view, {}, { id: "d", name: "Draft" });
    const calls = buildReplayCalls(design(r.target), design(r.current));
    expect(calls.find((c) => c.cmd === "v2_save_draft_fastfetch")?.args).toEqual({ args: r.fastfetch });
    expect(calls.find((c) => c.cmd === "v2_save_draft_sysinfo_items")?.args).toEqual(r.sysinfo_items);
  });
  it.each(saves.presets.map((r, i) => [i, r] as const))("preset %i gives the modules the backend's tests load", (_, r) => {
    expect(fastfetchModules(r.reply)).toEqual(r.modules);
  });
});
