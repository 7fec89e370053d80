import { describe, expect, it } from "vitest";
import { barPercent, diskKeyLabel, fixedWidthLabel, machineValues, moduleValue, rowOf, segmentValue, shortDiskName } from "./machine";
import { maskIdentity } from "./masking";
import { promptSymbolColor, sampleColorRows, sampleModules, SAMPLE_LOGOS } from "./samples";

const identity = {
  user: "anna",
  host: "werk",
  shell: "/bin/zsh -l",
  os_pretty: "Debian GNU/Linux 12",
  kernel: "6.1",
  uptime: " ",
  packages: null,
  de_wm: "GNOME",
  cpu: "Ryzen",
  gpu: "",
  memory: "2 GiB / 8 GiB",
  disk: "10 GiB",
  disks: [
    { mountpoint: "/", usage: "10 GiB / 50 GiB", pct: 20, label: "" },
    { mountpoint: "/mnt/data", usage: "1 TiB / 2 TiB", pct: 50, label: "Daten" },
  ],
  fastfetch_values: { Shell: "zarnwick 1.5", Locale: "de_DE.UTF-8", Empty: " ", Bad: 3 },
  fastfetch_rows: { gpu: [{ name: "GPU 1", value: "Intel" }, { name: "GPU 2", value: "AMD" }] },
};

describe("machine values", () => {
  const m = machineValues(identity, false)!;

  it("read an identity of wrong member types without throwing", () => {
    const odd = machineValues({ user: 3, host: ["x"], shell: {}, disks: [null, { mountpoint: 1 }], fastfetch_values: [], fastfetch_rows: { gpu: "x" } }, false)!;
    expect([odd.userHost, odd.shell, odd.disks, odd.rows]).toEqual(["—@—", "—", [], {}]);
  });

  it("are none with sample data or without identity", () => {
    expect(machineValues(identity, true)).toBeNull();
    expect(machineValues(null, false)).toBeNull();
  });

  it("read the identity with its fallbacks", () => {
    expect([m.user, m.host, m.userHost, m.shell]).toEqual(["anna", "werk", "anna@werk", "/bin/zsh"]);
    expect(m.sysinfo).toMatchObject({ title: "anna@werk", os: "Debian GNU/Linux 12", uptime: "—", packages: "—", gpu: "—", de: "GNOME", wm: "GNOME" });
    expect(m.sysinfo.shell).toBe("/bin/zsh"); // the fetch value naming the program is ignored
    expect(m.sysinfo.locale).toBe("de_DE.UTF-8");
    expect(m.sysinfo).not.toHaveProperty("empty");
    expect(m.sysinfo).not.toHaveProperty("bad");
    expect(m.sysinfo["disk:/mnt/data"]).toBe("1 TiB / 2 TiB");
    expect(moduleValue(m, "nothing")).toBe("—");
  });

  it.each([
    ["disk:/mnt/data", 50],
    ["disk", 20],
    ["disk#1", 50],
    ["disk#5", null],
    ["cpu", null],
  ])("bar percentage of %s", (id, pct) => expect(barPercent(m, id)).toBe(pct));

  it("splits row ids", () => {
    expect(rowOf(m, "gpu#1")).toEqual({ name: "GPU 2", value: "AMD" });
    expect(rowOf(m, "disk#1")).toEqual({ name: "/mnt/data", value: "1 TiB / 2 TiB" });
    expect(rowOf(m, "gpu")).toBeNull();
  });

  it("labels and segments", () => {
    expect(fixedWidthLabel("CPU")).toBe("CPU           ");
    expect(fixedWidthLabel("Arbeitsspeicher-Nutzung")).toBe("Arbeitsspeiche");
    expect(diskKeyLabel(m.disks[0])).toBe("Disk (/)");
    expect(diskKeyLabel(m.disks[1])).toBe("Disk (Daten)");
    expect([segmentValue(m, "user"), segmentValue(m, "username"), segmentValue(m, "hostname"), segmentValue(m, "git")]).toEqual(["anna", "anna", "werk", null]);
  });
});

describe("short disk names", () => {
  it.each([
    ["/", "/"],
    ["/home", "/home"],
    ["/mnt/data", "data"],
    ["/mnt/", null],
    [`/mnt/${"x".repeat(41)}`, null],
    ["/media/1234-ABCD", null],
    ["/media/abcdefab", "abcdefab"],
    ["/media/3f2a-1c", "3f2a-1c"],
  ])("%s", (mount, name) => expect(shortDiskName(mount)).toBe(name));
});

describe("identity masking", () => {
  it.each([
    ["an address before a full stop", "Address 10.0.0.12.", {}, "Address 192.0.2.1."],
    ["no part of a longer dotted number", "v1.2.3.4.5 and 300.1.1.1", {}, "v1.2.3.4.5 and 300.1.1.1"],
    ["a one-letter user stays", "a@box a", { user: "a", host: "box" }, "a@rechner a"],
    ["host containing the user first, whole", "anna@anna-pc anna", { user: "anna", host: "anna-pc" }, "nutzer@rechner nutzer"],
    ["case ignored, word bounds kept", "ANNA annabel _anna", { user: "anna" }, "nutzer annabel _anna"],
    ["a name with a full stop is literal", "j.doe jxdoe", { user: "j.doe" }, "nutzer jxdoe"],
    ["a name with a plus is literal", "c+ c", { user: "c+", host: "zz" }, "nutzer c"],
    ["a name with a bracket is literal", "p(x) p", { host: "p(x)" }, "rechner p"],
    ["a name with a dollar and a star is literal", "a$* ab", { user: "a$*" }, "nutzer ab"],
  ])("%s", (_label, text, id, expected) => expect(maskIdentity(text, id)).toBe(expected));
});

describe("sample values", () => {
  it("module sets and colours", () => {
    expect(sampleModules("kompakt")).toEqual(["os", "kernel", "shell", "terminal"]);
    expect(sampleModules("odd")).toEqual(sampleModules("standard"));
    expect(sampleModules("ausführlich")).toHaveLength(12);
    expect(sampleColorRows([])).toHaveLength(16);
    expect(promptSymbolColor(null, [])).toBe("#a6e3a1");
    expect(promptSymbolColor(null, ["#0", "#1", "#2"])).toBe("#2");
  });

  it("sample logos are four lines of their widths", () => {
    for (const [name, width] of [["minimal", 8], ["emblem", 8], ["block", 9]] as const) {
      expect(SAMPLE_LOGOS[name]).toHaveLength(4);
      for (const line of SAMPLE_LOGOS[name]) expect([name, [...line].length]).toEqual([name, width]);
    }
  });
});
