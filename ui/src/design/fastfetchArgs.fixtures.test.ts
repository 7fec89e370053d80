import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { buildWorkingDesign } from "./record";
import { fastfetchArgs } from "./fastfetchArgs";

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
