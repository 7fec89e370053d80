import { cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Language } from "../../i18n";
import { mountZone } from "../mountZone";
import type { FetchModuleInfo } from "../../preview";
import { settle } from "../../test/dom";
import { FakeTransport, failWithKind } from "../../test/fakeTransport";
import { record } from "../../test/records";
import type { ZoneInspectorProps } from "../../workbench/zoneInspectorProps";
import { SysinfoZone } from "./SysinfoZone";

const m = (id: string, ff_key: string, extra: Partial<FetchModuleInfo> = {}): FetchModuleInfo => ({
  id,
  label: id,
  ff_key,
  icon: "",
  has_key: true,
  val: "x",
  ...extra,
});

const MODULES: FetchModuleInfo[] = [
  m("os", "OS"),
  m("kernel", "Kernel"),
  m("cpu", "CPU", { icon: "" }),
  m("gpu", "GPU"),
  m("memory", "Memory"),
  m("disk", "Disk"),
  m("localip", "Local IP"),
  m("physicaldisk", "Physical Disk"),
  m("sound", "Sound"),
  m("weather", "Weather"),
  m("colors", "", { has_key: false }),
];
const DISKS = [
  { mountpoint: "/", label: "System", usage: "40 GiB / 100 GiB", pct: 40 },
  { mountpoint: "/home", label: "Daten", usage: "1 TiB / 2 TiB", pct: 50 },
];

let fake: FakeTransport;
beforeEach(() => {
  fake = new FakeTransport().install();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  fake.uninstall();
});

const mount = (view: Record<string, unknown>, extra: Partial<ZoneInspectorProps> = {}, language: Language = "en") =>
  mountZone(SysinfoZone, { zoneId: "sysinfo", fastfetchModules: MODULES, disks: DISKS }, view, extra, language);

const savedArgs = () => fake.argsOf("v2_save_draft_fastfetch").map((a) => a.args as Record<string, unknown>);
const savedLists = () => savedArgs().map((a) => a.sysinfoModules);
const lineRows = () => within(screen.getByRole("list", { name: "Lines" })).getAllByRole("listitem");
const click = async (el: HTMLElement) => {
  fireEvent.click(el);
  await settle();
};
const commit = async (field: HTMLElement, text: string) => {
  fireEvent.change(field, { target: { value: text } });
  fireEvent.blur(field);
  await settle();
};

describe("the line list", () => {
  it("shows the density's list without an own one; a density choice clears the own list", async () => {
    mount({ draft_sysinfo_modules: null, draft_sysinfo_style: "kompakt" });
    expect(screen.getByTestId("sysinfo-lines-label").textContent).toBe("Lines (4)");
    expect(lineRows().map((r) => r.textContent)).toEqual(
      expect.arrayContaining([expect.stringContaining("Operating system"), expect.stringContaining("Terminal")]),
    );
    await click(within(screen.getByRole("group", { name: "Density" })).getByRole("button", { name: "Detailed" }));
    expect(savedArgs()).toHaveLength(1);
    expect(savedArgs()[0]).toMatchObject({ sysinfoStyle: "ausführlich", sysinfoModules: null });
  });

  it.each([
    [["os", "kernel", "break", "cpu", "gpu", "memory"], ["os", "kernel", "break", "cpu", "break", "gpu", "memory"]],
    [["os"], ["os", "break"]],
  ])("a separator into %j saves %j", async (list, expected) => {
    mount({ draft_sysinfo_modules: list });
    await click(screen.getByRole("button", { name: "+ Separator (New block)" }));
    expect(savedLists()).toEqual([expected]);
  });

  it("the last line cannot be switched off; a change that empties the list is dropped", async () => {
    const { refreshDraft } = mount({ draft_sysinfo_modules: ["os"] });
    await click(screen.getByRole("switch", { name: "Toggle Operating system" }));
    expect(fake.sent).toEqual([]);
    expect(refreshDraft).not.toHaveBeenCalled();
  });

  it("switching off, moving and removing a separator each save the list", async () => {
    mount({ draft_sysinfo_modules: ["os", "cpu", "break", "gpu"] });
    await click(screen.getByRole("switch", { name: "Toggle CPU" }));
    await click(screen.getByRole("button", { name: "Move Operating system down" }));
    await click(screen.getByRole("button", { name: "Remove Block divider" }));
    expect(savedLists()).toEqual([
      ["os", "break", "gpu"],
      ["cpu", "os", "break", "gpu"],
      ["os", "cpu", "gpu"],
    ]);
  });

  it("a leading separator has no title field and opens no block", () => {
    mount({ draft_sysinfo_modules: ["break", "os", "cpu"], draft_group_box: "none", draft_group_titles: [] });
    const rows = lineRows();
    expect(rows[0].textContent).toContain("── Block divider ──");
    expect(within(rows[0]).queryByRole("textbox")).toBeNull();
    // The list holds a separator, so block 1's title stands above it; there is no block 2.
    expect(screen.getByPlaceholderText("Heading for block 1 (optional)")).toBeTruthy();
    expect(screen.queryByPlaceholderText("Heading for block 2 (optional)")).toBeNull();
  });

  it("the third block's title is saved after the two existing ones", async () => {
    mount({ draft_sysinfo_modules: ["os", "break", "cpu", "break", "gpu"], draft_group_titles: ["System", "Hardware"] });
    await commit(screen.getByPlaceholderText("Heading for block 3 (optional)"), "Grafik");
    expect(savedArgs()[0].groupTitles).toEqual(["System", "Hardware", "Grafik"]);
    expect(screen.getByPlaceholderText("Heading for block 3 (optional)").getAttribute("maxlength")).toBe("32");
  });

  it("the plain disk line replaces two single-disk lines; then the disk buttons give way to the note", async () => {
    const { rerender } = mount({ draft_sysinfo_modules: ["os", "disk:/", "disk:/home"] });
    expect(screen.queryByRole("button", { name: /^\+ Disk \(System\)/ })).toBeNull();
    expect(screen.queryByRole("button", { name: "+ Disk" })).toBeNull();
    rerender({ draft_sysinfo_modules: ["os", "disk:/"] });
    expect(screen.getByRole("button", { name: "+ Disk (Daten) · 1 TiB / 2 TiB" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "+ Disk" })).toBeNull();
    rerender({ draft_sysinfo_modules: ["os", "memory"] });
    await click(screen.getByRole("button", { name: "+ Disk (System) · 40 GiB / 100 GiB" }));
    expect(savedLists()).toEqual([["os", "memory", "disk:/"]]);
    rerender({ draft_sysinfo_modules: ["os", "disk:/", "disk:/home"] });
    // Only "disk" is gone from the matrix while single disks are active; search for it by ff_key fails too.
    fireEvent.change(screen.getByRole("searchbox", { name: "Search lines" }), { target: { value: "disk" } });
    expect(within(screen.getByRole("group", { name: "Add line" })).queryByRole("button", { name: "+ Disk" })).toBeNull();
  });

  it("adding the plain disk while two single disks are active saves it in their place", async () => {
    const { rerender } = mount({ draft_sysinfo_modules: ["os", "memory"] });
    await click(screen.getByRole("button", { name: "+ Disk" }));
    rerender({ draft_sysinfo_modules: ["os", "disk:/", "disk:/home", "memory"] });
    expect(savedLists()).toEqual([["os", "memory", "disk"]]);
    rerender({ draft_sysinfo_modules: ["os", "disk"] });
    expect(screen.queryByRole("group", { name: "Detected disks" })).toBeNull();
    expect(screen.getByText("“Disk” already shows every drive. Remove that row to pick drives one by one.")).toBeTruthy();
  });

  it("a search ignores the category and matches ff_key; tabs count every addable module", async () => {
    mount({ draft_sysinfo_modules: ["os", "kernel"] });
    const tabs = within(screen.getByRole("tablist", { name: "Categories" })).getAllByRole("tab");
    expect(tabs.map((t) => t.textContent)).toEqual([
      "All (9)",
      "Disks & RAM (3)",
      "Hardware (2)",
      "Network (1)",
      "Devices & audio (1)",
      "System (2)",
    ]);
    expect(screen.getByRole("searchbox").getAttribute("placeholder")).toBe("Search lines (9 available) …");
    await click(tabs[4]);
    const grid = () => within(screen.getByRole("group", { name: "Add line" })).getAllByRole("button");
    expect(grid().map((b) => b.textContent)).toEqual(["+ Sound"]);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "local ip" } });
    expect(screen.queryByRole("tablist", { name: "Categories" })).toBeNull();
    expect(grid().map((b) => b.textContent)).toEqual(["+ Local IP"]);
  });

  it("a failed save goes to the error display and the draft is refreshed", async () => {
    fake.fail("v2_save_draft_fastfetch", failWithKind("io", "kaputt"));
    const { onError, refreshDraft } = mount({ draft_sysinfo_modules: ["os", "cpu"] });
    await click(screen.getByRole("switch", { name: "Toggle CPU" }));
    expect(onError).toHaveBeenCalledTimes(1);
    expect(refreshDraft).toHaveBeenCalledTimes(1);
  });

  it("an unsupported terminal lists the zone but keeps the controls", () => {
    mount({}, { design: record({}, { terminal_id: "kitty", fastfetch_support: { status: "unsupported", reason: null } }) }, "de");
    expect(screen.getByTestId("inspector-unsupported").textContent).toContain("Systeminfo");
    expect(screen.getByRole("switch", { name: "Systeminfo anzeigen" })).toBeTruthy();
  });
});

describe("the styling part", () => {
  const open = { forceAdvancedOpen: true };

  it.each([
    [{ draft_bar_mode: "off", draft_group_box: "none", draft_sysinfo_modules: ["colors"] }, "10"],
    [{ draft_bar_mode: "off", draft_group_box: "none", draft_sysinfo_modules: ["os"] }, "11"],
    [{ draft_bar_mode: "bar", draft_group_box: "rounded", draft_sysinfo_modules: ["os"] }, "16"],
  ])("counts the advanced controls: %j gives %s", (view, count) => {
    mount(view);
    expect(screen.getAllByRole("tab").find((t) => t.textContent?.includes(count))).toBeTruthy();
  });

  it("a new key colour keeps only the row colours that differ from the old one", async () => {
    mount({ draft_sysinfo_color: "#88c0d0", draft_sysinfo_modules: ["cpu", "gpu"], draft_item_key_colors: { cpu: "#88C0D0", gpu: "#bf616a" } }, open);
    fireEvent.change(screen.getByLabelText("Label color"), { target: { value: "#112233" } });
    await settle();
    expect(savedArgs()[0]).toMatchObject({ sysinfoColor: "#112233", itemKeyColors: { gpu: "#bf616a" } });
  });

  it("a never-set bar style shows its defaults; width 15 sends the whole style", async () => {
    mount({ draft_bar_mode: "bar", draft_bar_style: null }, open);
    const pressed = (group: string) =>
      within(screen.getByRole("group", { name: group }))
        .getAllByRole("button")
        .filter((b) => b.getAttribute("aria-pressed") === "true")
        .map((b) => b.textContent);
    expect([pressed("Bar characters"), pressed("Bar width"), pressed("Bar brackets")]).toEqual([["Squares ■□"], ["10 chars"], ["[ … ]"]]);
    await click(within(screen.getByRole("group", { name: "Bar width" })).getByRole("button", { name: "15 chars" }));
    expect(savedArgs()[0].barStyle).toEqual({
      elapsed: "■",
      total: "□",
      width: 15,
      border_left: null,
      border_right: null,
      color_elapsed: null,
      color_total: null,
      color_border: null,
    });
  });

  it("bar colours by fastfetch's own names stay as written when another part of the bar changes", async () => {
    const style = { color_elapsed: "default", color_total: "auto", color_border: "38;5;208" };
    mount({ draft_bar_mode: "bar", draft_bar_style: style, draft_sysinfo_color: "#a6e3a1" }, open);
    expect((screen.getByLabelText("Bar colors: Filled") as HTMLInputElement).value).toBe("#a6e3a1");
    await click(within(screen.getByRole("group", { name: "Bar width" })).getByRole("button", { name: "15 chars" }));
    expect(savedArgs()[0].barStyle).toMatchObject({ width: 15, ...style });
  });

  it("the border colour row goes only with empty brackets", () => {
    const { rerender } = mount({ draft_bar_mode: "bar_and_number", draft_bar_style: null }, open);
    expect(screen.getByLabelText("Bar colors: Border")).toBeTruthy();
    rerender({ draft_bar_mode: "bar_and_number", draft_bar_style: { border_left: "", border_right: "" } });
    expect(screen.queryByLabelText("Bar colors: Border")).toBeNull();
    expect(screen.getByLabelText("Bar colors: Filled")).toBeTruthy();
  });

  it("“Show all local IPs” adds localip first and then saves the extra; off removes it again", async () => {
    const { rerender } = mount({ draft_sysinfo_modules: ["os"] }, open);
    expect(screen.getByText(/“Local IP” module/)).toBeTruthy();
    await click(screen.getByRole("switch", { name: "Show all local IPs" }));
    expect(fake.names()).toEqual(["v2_save_draft_fastfetch", "v2_save_draft_fastfetch_extras"]);
    expect(savedLists()).toEqual([["os", "localip"]]);
    expect(fake.argsOf("v2_save_draft_fastfetch_extras")[0]).toEqual({ extras: { show_all_ips: true } });
    rerender({ draft_sysinfo_modules: ["os", "localip"], draft_ff_extras: { show_all_ips: true } });
    expect(screen.getByText(/deliberately does not read network addresses/)).toBeTruthy();
    await click(screen.getByRole("switch", { name: "Show all local IPs" }));
    expect(savedLists()[1]).toEqual(["os"]);
    expect(fake.argsOf("v2_save_draft_fastfetch_extras")[1]).toEqual({ extras: { show_all_ips: false } });
  });

  it("a symbol is saved without spaces; name and symbol fields cap their length", async () => {
    mount({ draft_sysinfo_modules: ["cpu"], draft_item_labels: {}, draft_item_icons: {} }, open);
    const icon = screen.getByRole("textbox", { name: "Symbol for CPU" });
    expect(icon.getAttribute("maxlength")).toBe("8");
    expect(screen.getByRole("textbox", { name: "Name for CPU" }).getAttribute("maxlength")).toBe("32");
    await commit(icon, " a b ");
    expect(fake.argsOf("v2_save_draft_sysinfo_items")).toEqual([{ itemLabels: null, itemIcons: { cpu: "ab" } }]);
  });

  it("a group colour fills the other blocks with their colour or the own key colour", async () => {
    mount({ draft_group_box: "rounded", draft_sysinfo_modules: ["os", "break", "cpu", "break", "gpu"], draft_group_colors: ["#111111"], draft_sysinfo_color: "#a6e3a1" }, open);
    fireEvent.change(screen.getByLabelText("Group color 3"), { target: { value: "#ABCDEF" } });
    await settle();
    expect(savedArgs()[0].groupColors).toEqual(["#111111", "#a6e3a1", "#abcdef"]);
  });
});

describe("the zone reset", () => {
  it("restores row texts, every fastfetch field and the extras, in that order (golden log)", async () => {
    const baseline = record({
      draft_sysinfo_modules: ["os", "cpu"],
      draft_item_labels: { os: "System" },
      draft_item_icons: {},
      draft_ff_extras: { key_language: "de" },
      draft_bar_style: null,
    });
    const design = record({
      draft_sysinfo_modules: ["os", "cpu", "gpu"],
      draft_item_labels: { cpu: "Prozessor" },
      draft_item_icons: { gpu: "G" },
      draft_ff_extras: { key_language: "de", size_ndigits: 2 },
    });
    const { refreshDraft } = mount({}, { design, baseline });
    await click(screen.getByRole("button", { name: /Reset zone|Bereich zurücksetzen|↺/ }));
    expect(fake.names()).toEqual(["v2_save_draft_sysinfo_items", "v2_save_draft_fastfetch", "v2_save_draft_fastfetch_extras"]);
    expect(fake.sent[0].args).toEqual({ itemLabels: { cpu: "", os: "System" }, itemIcons: { gpu: "" } });
    expect(fake.sent[1].args.args).toMatchObject({
      sysinfoModules: ["os", "cpu"],
      sysinfoStyle: "standard",
      sysinfoColor: "#a6e3a1",
      sysinfoValueColor: "",
      barMode: "",
      barStyle: { elapsed: null, total: null, width: null, border_left: null, border_right: null, color_elapsed: null, color_total: null, color_border: null },
      groupBox: "rounded",
      groupTitles: ["System"],
      groupColors: [],
      itemKeyColors: { cpu: "#F38BA8" },
      itemValueColors: {},
    });
    expect(fake.sent[2].args).toEqual({
      extras: {
        key_language: "de",
        size_binary_prefix: "",
        size_ndigits: -1,
        space_before_unit: "",
        trailing_zeros: "",
        disk_health: false,
        show_empty_ram_slots: false,
        show_all_ips: false,
      },
    });
    expect(refreshDraft).toHaveBeenCalledTimes(1);
  });

  it("a failing step is reported and the later steps still run", async () => {
    fake.fail("v2_save_draft_fastfetch", failWithKind("io", "kaputt"));
    const baseline = record({ draft_sysinfo_modules: ["os"], draft_ff_extras: {} });
    const design = record({ draft_sysinfo_modules: ["os", "cpu"], draft_ff_extras: { trailing_zeros: "never" } });
    const { onError } = mount({}, { design, baseline });
    await click(screen.getByRole("button", { name: /↺/ }));
    expect(fake.names()).toEqual(["v2_save_draft_fastfetch", "v2_save_draft_fastfetch_extras"]);
    expect(onError).toHaveBeenCalledTimes(1);
  });
});

describe("random edit sequences through the zone", () => {
  function rng(seed: number) {
    let s = seed >>> 0;
    return () => {
      s = (s * 1664525 + 1013904223) >>> 0;
      return s / 2 ** 32;
    };
  }

  it("every saved list is non-empty and unique, never mixes disk lines, and a density sends no own list", async () => {
    for (let run = 0; run < 30; run++) {
      const random = rng(run + 7);
      const pick = <T,>(xs: readonly T[]) => xs[Math.floor(random() * xs.length)];
      let view: Record<string, unknown> = { draft_sysinfo_modules: null, draft_sysinfo_style: pick(["kompakt", "standard", "ausführlich"]) };
      const { rerender } = mount(view);
      for (let step = 0; step < 8; step++) {
        const before = fake.sent.length;
        const op = Math.floor(random() * 6);
        if (op === 0) fireEvent.click(pick(screen.getAllByRole("switch", { name: /^Toggle / })));
        else if (op === 1) {
          const enabled = screen.getAllByRole("button", { name: /^Move / }).filter((b) => !(b as HTMLButtonElement).disabled);
          if (enabled.length > 0) fireEvent.click(pick(enabled));
        } else if (op === 2) fireEvent.click(screen.getByRole("button", { name: "+ Separator (New block)" }));
        else if (op === 3) fireEvent.click(pick(within(screen.getByRole("group", { name: "Density" })).getAllByRole("button")));
        else if (op === 4) {
          const add = [
            ...(screen.queryByRole("group", { name: "Add line" }) ? within(screen.getByRole("group", { name: "Add line" })).getAllByRole("button") : []),
            ...(screen.queryByRole("group", { name: "Detected disks" }) ? within(screen.getByRole("group", { name: "Detected disks" })).getAllByRole("button") : []),
          ];
          if (add.length > 0) fireEvent.click(pick(add));
        } else {
          const remove = screen.queryAllByRole("button", { name: "Remove Block divider" });
          if (remove.length > 0) fireEvent.click(pick(remove));
        }
        await settle();
        if (fake.sent.length === before) continue;
        const args = fake.sent[fake.sent.length - 1].args.args as Record<string, unknown>;
        const context = JSON.stringify({ run, step, op, args: args.sysinfoModules });
        if (op === 3) {
          expect(args.sysinfoModules, context).toBeNull();
          view = { draft_sysinfo_modules: null, draft_sysinfo_style: args.sysinfoStyle };
        } else {
          const saved = args.sysinfoModules as string[];
          expect(saved.length, context).toBeGreaterThan(0);
          const modules = saved.filter((id) => id !== "break");
          expect(new Set(modules).size, context).toBe(modules.length);
          expect(saved.includes("disk") && saved.some((id) => id.startsWith("disk:")), context).toBe(false);
          view = { ...view, draft_sysinfo_modules: saved };
        }
        rerender(view);
      }
      cleanup();
    }
  }, 60_000);
});

describe("a configuration with more entries than the design holds", () => {
  const detailed = () => within(screen.getByRole("group", { name: "Density" })).getByRole("button", { name: "Detailed" });

  it("says so before the first save; cancelling saves nothing", async () => {
    mount({ draft_sysinfo_modules: null, live_fetch_entries_over_limit: 60 });
    await click(detailed());
    expect(savedArgs()).toHaveLength(0);
    const dialog = screen.getByTestId("fetch-entries-over-limit");
    expect(dialog.textContent).toContain("has 60 entries; the design holds at most 48");
    await click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByTestId("fetch-entries-over-limit")).toBeNull();
    expect(savedArgs()).toHaveLength(0);
  });

  it("saves what was held once the user chooses to, and asks no more", async () => {
    mount({ draft_sysinfo_modules: null, live_fetch_entries_over_limit: 60 }, {}, "de");
    await click(within(screen.getByRole("group", { name: "Dichte" })).getByRole("button", { name: "Ausführlich" }));
    const dialog = screen.getByTestId("fetch-entries-over-limit");
    expect(dialog.textContent).toContain("hat 60 Einträge");
    await click(within(dialog).getByRole("button", { name: "Trotzdem speichern" }));
    expect(savedArgs()).toHaveLength(1);
    expect(savedArgs()[0]).toMatchObject({ sysinfoStyle: "ausführlich", sysinfoModules: null });
    await click(within(screen.getByRole("group", { name: "Dichte" })).getByRole("button", { name: "Kompakt" }));
    expect(screen.queryByTestId("fetch-entries-over-limit")).toBeNull();
    expect(savedArgs()).toHaveLength(2);
  });

  // Saves of a row's texts and of fastfetch's own settings take the design's rows into the draft too.
  it.each([
    ["a row's symbol", "v2_save_draft_sysinfo_items", () => commit(screen.getByRole("textbox", { name: "Symbol for CPU" }), "ab")],
    [
      "the key language",
      "v2_save_draft_fastfetch_extras",
      async () => {
        fireEvent.change(screen.getByRole("combobox", { name: /^Key language/ }), { target: { value: "de" } });
        await settle();
      },
    ],
  ])("asks before a save of %s as well; cancel sends nothing, going on sends it", async (_what, command, edit) => {
    mount(
      { draft_sysinfo_modules: ["cpu"], draft_item_labels: {}, draft_item_icons: {}, live_fetch_entries_over_limit: 60 },
      { forceAdvancedOpen: true },
    );
    await edit();
    await click(within(screen.getByTestId("fetch-entries-over-limit")).getByRole("button", { name: "Cancel" }));
    expect(fake.argsOf(command)).toHaveLength(0);
    await edit();
    await click(within(screen.getByTestId("fetch-entries-over-limit")).getByRole("button", { name: "Save anyway" }));
    expect(fake.argsOf(command)).toHaveLength(1);
  });

  it("a configuration within the limit saves at once", async () => {
    mount({ draft_sysinfo_modules: null, live_fetch_entries_over_limit: null });
    await click(detailed());
    expect(screen.queryByTestId("fetch-entries-over-limit")).toBeNull();
    expect(savedArgs()).toHaveLength(1);
  });
});
