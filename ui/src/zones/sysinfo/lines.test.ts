import { describe, expect, it } from "vitest";
import { sampleModules } from "../../design";
import {
  addLine,
  addSeparator,
  addableModules,
  blockCount,
  blockList,
  categoryCounts,
  categoryOf,
  dragEntry,
  effectiveLines,
  moveEntry,
  removeAt,
  removeId,
  separatorBlock,
  shownModules,
  type CatalogueModule,
} from "./lines";

const mod = (id: string, ff_key = id.toUpperCase(), label = id): CatalogueModule => ({ id, label, ff_key });

describe("the line list rules", () => {
  it.each([
    [["os", "kernel", "break", "cpu", "gpu", "memory"], ["os", "kernel", "break", "cpu", "break", "gpu", "memory"]],
    [["os"], ["os", "break"]],
    [["os", "kernel", "break", "cpu"], ["os", "break", "kernel", "break", "cpu"]],
    [["break", "os"], ["break", "os", "break"]],
    [["os", "kernel", "cpu", "break"], ["os", "break", "kernel", "cpu", "break"]],
  ])("a separator into %j gives %j", (list, expected) => {
    expect(addSeparator(list)).toEqual(expected);
  });

  it.each([
    ["plain disk replaces single disks", ["os", "disk:/", "disk:/home"], "disk", ["os", "disk"]],
    ["a single disk replaces the plain one", ["os", "disk"], "disk:/home", ["os", "disk:/home"]],
    ["an id already present stays where it is", ["os", "cpu"], "os", ["os", "cpu"]],
    ["a new id goes to the end", ["os"], "gpu", ["os", "gpu"]],
  ])("%s", (_, list, id, expected) => {
    expect(addLine(list, id)).toEqual(expected);
  });

  it("removing, moving and dragging keep the rest in order and refuse what changes nothing", () => {
    expect(removeId(["os", "cpu", "os"], "os")).toEqual(["cpu"]);
    expect(removeId(["os"], "os")).toBeNull();
    expect(removeAt(["break"], 0)).toBeNull();
    expect(removeAt(["os", "break", "cpu"], 1)).toEqual(["os", "cpu"]);
    expect(moveEntry(["os", "cpu"], 0, -1)).toBeNull();
    expect(moveEntry(["os", "cpu"], 1, 1)).toBeNull();
    expect(moveEntry(["os", "cpu", "gpu"], 1, 1)).toEqual(["os", "gpu", "cpu"]);
    expect(dragEntry(["a", "b", "c", "d"], 0, 2)).toEqual(["b", "c", "a", "d"]);
    expect(dragEntry(["a", "b"], 1, 1)).toBeNull();
    expect(dragEntry(["a", "b"], 0, 5)).toBeNull();
  });

  it("counts blocks over inner separators only", () => {
    expect(blockCount(["break", "os", "cpu"])).toBe(1);
    expect(blockCount(["os", "break"])).toBe(1);
    expect(blockCount(["os", "break", "cpu", "break", "gpu"])).toBe(3);
    expect(separatorBlock(["break", "os", "break", "cpu"], 0)).toBeNull();
    expect(separatorBlock(["break", "os", "break", "cpu"], 2)).toBe(1);
    expect(separatorBlock(["os", "break", "cpu", "break", "gpu"], 3)).toBe(2);
  });

  it("the third block's title keeps the two before it", () => {
    expect(blockList(["System", "Hardware"], 3, 2, "Speicher")).toEqual(["System", "Hardware", "Speicher"]);
    expect(blockList([], 2, 0, "Eins")).toEqual(["Eins", ""]);
    expect(blockList(["a"], 1, 3, "d")).toEqual(["a", "", "", "d"]);
  });

  it("without an own list the density's list is in effect; an unknown density is standard", () => {
    expect(effectiveLines({ sysinfoModules: null, sysinfoStyle: "kompakt" })).toEqual(["os", "kernel", "shell", "terminal"]);
    expect(effectiveLines({ sysinfoModules: [], sysinfoStyle: "gibtsnicht" })).toEqual([...sampleModules("standard")]);
    expect(effectiveLines({ sysinfoModules: ["cpu"], sysinfoStyle: "kompakt" })).toEqual(["cpu"]);
  });
});

describe("the add matrix", () => {
  const modules = [mod("os"), mod("cpu"), mod("disk"), mod("localip", "Local IP"), mod("sound"), mod("WiFi", "Wi-Fi")];

  it("leaves out present modules and the plain disk while single disks are active", () => {
    expect(addableModules(modules, ["os", "disk:/"]).map((m) => m.id)).toEqual(["cpu", "localip", "sound", "WiFi"]);
    expect(addableModules(modules, ["os"]).map((m) => m.id)).toContain("disk");
  });

  it("looks categories up in lower case and counts over every addable module", () => {
    expect(categoryOf("WiFi")).toBe("network");
    expect(categoryOf("weather")).toBe("system");
    expect(categoryCounts(modules)).toEqual({ all: 6, disks: 1, hardware: 1, network: 2, devices: 1, system: 1 });
  });

  it("a search ignores the category and matches ff_key, label, id and display name", () => {
    const name = (m: CatalogueModule) => (m.id === "sound" ? "Klang" : m.label);
    expect(shownModules(modules, "  local ip ", "devices", name).map((m) => m.id)).toEqual(["localip"]);
    expect(shownModules(modules, "KLANG", "network", name).map((m) => m.id)).toEqual(["sound"]);
    expect(shownModules(modules, "", "network", name).map((m) => m.id)).toEqual(["localip", "WiFi"]);
    expect(shownModules(modules, "", "all", name)).toHaveLength(6);
  });
});

// A tiny deterministic generator so a failing sequence can be replayed from its seed.
function rng(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

describe("random edit sequences through the list rules", () => {
  const catalogue = ["os", "host", "kernel", "cpu", "gpu", "memory", "disk", "disk:/", "disk:/home", "localip", "colors"];
  const densities = ["kompakt", "standard", "ausführlich"];

  it("every saved list is non-empty, unique, and never mixes the plain disk with single disks", () => {
    for (let run = 0; run < 500; run++) {
      const random = rng(run + 1);
      const pick = <T>(xs: readonly T[]) => xs[Math.floor(random() * xs.length)];
      let own: string[] | null = null;
      let style = pick(densities);
      for (let step = 0; step < 30; step++) {
        const lines = effectiveLines({ sysinfoModules: own, sysinfoStyle: style });
        const op = Math.floor(random() * 6);
        let saved: string[] | null = null;
        if (op === 0) saved = addLine(lines, pick(catalogue));
        else if (op === 1) saved = removeId(lines, pick(lines));
        else if (op === 2) saved = moveEntry(lines, Math.floor(random() * lines.length), random() < 0.5 ? -1 : 1);
        else if (op === 3) saved = dragEntry(lines, Math.floor(random() * lines.length), Math.floor(random() * (lines.length + 1)));
        else if (op === 4) saved = addSeparator(lines);
        else {
          style = pick(densities);
          own = null;
          continue;
        }
        if (saved === null) continue;
        const context = { run, step, op, saved };
        expect(saved.length, JSON.stringify(context)).toBeGreaterThan(0);
        const modules = saved.filter((id) => id !== "break");
        expect(new Set(modules).size, JSON.stringify(context)).toBe(modules.length);
        expect(saved.includes("disk") && saved.some((id) => id.startsWith("disk:")), JSON.stringify(context)).toBe(false);
        own = saved;
      }
    }
  });
});
