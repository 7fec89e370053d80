import { describe, expect, it } from "vitest";
import { record } from "../test/records";
import { fastfetchArgs } from "./fastfetchArgs";

describe("fastfetch arguments", () => {
  it("sends the whole zone state with its empty-as-null rules", () => {
    const args = fastfetchArgs(record({ draft_logo_color: "#abcdef" }));
    expect(args).toEqual({
      showLogo: true,
      logoStyle: "minimal",
      logoText: null,
      logoLetters: null,
      logoLetterStyle: "block",
      logoSmall: false,
      logoDistro: null,
      logoColor: "#abcdef",
      logoGradientTo: null,
      logoType: "auto",
      showSysinfo: true,
      sysinfoStyle: "standard",
      sysinfoModules: ["os", "cpu"],
      sysinfoColor: "#a6e3a1",
      runAtStart: true,
      barMode: null,
      barStyle: null,
      treePrefixes: false,
      groupBox: "rounded",
      groupTitles: ["System"],
      groupColors: null,
      sysinfoValueColor: null,
      itemKeyColors: { cpu: "#F38BA8" },
      itemValueColors: null,
      showSysinfoIcons: false,
      sysinfoSeparator: null,
      alignValues: false,
      alignGap: 0,
      showTemps: false,
      barTrafficLight: false,
    });
  });

  // [style, keys only that style carries, logo colour without an own colour]
  it.each([
    ["minimal", [], null],
    ["distro", [], null],
    ["image", ["logoImagePath", "logoWidth"], null],
    ["custom", ["logoLineColors"], null],
    ["generated", [], null],
  ])("style %s carries its own keys", (style, own, colour) => {
    const args = fastfetchArgs(record({ draft_logo_style: style, draft_logo_text: "ZW", draft_logo_image_path: "/l.png", draft_logo_line_colors: ["#111111"] }));
    for (const key of ["logoImagePath", "logoWidth", "logoLineColors"]) expect([key, key in args]).toEqual([key, own.includes(key)]);
    expect(args.logoLetters).toBe(style === "generated" ? "ZW" : null);
    expect(args.logoColor).toBe(colour);
    expect("logoColorAuto" in args).toBe(false);
  });

  // [view of an image logo, width the save sends]: a width the file never set is not sent as the default
  it.each([
    ["the file sets only its height", { draft_logo_width: null, live_logo_width: null }, null],
    ["the file sets a width", { draft_logo_width: null, live_logo_width: 40 }, 40],
    ["the draft set a width", { draft_logo_width: 30, live_logo_width: null }, 30],
  ])("an image logo where %s", (_, widths, sent) => {
    const view = { draft_logo_style: "image", draft_logo_image_path: "/l.png", ...widths };
    expect(fastfetchArgs(record(view)).logoWidth).toBe(sent);
    expect(fastfetchArgs(record(view), { logoWidth: 34 }).logoWidth).toBe(34);
  });

  it("marks the automatic colour when an override moves to a style that shows it", () => {
    const r = record({ draft_logo_style: "minimal" });
    expect(r.logoColorOwn).toBe(false);
    const args = fastfetchArgs(r, { logoStyle: "custom" });
    expect(args.logoColorAuto).toBe(true);
    expect(args.logoStyle).toBe("custom");
    expect(args.logoColor).toBe(r.accent); // the derived colour, marked as automatic
    expect("logoColorAuto" in fastfetchArgs(r, { logoStyle: "custom", logoColor: "#010101" })).toBe(false);
    expect("logoColorAuto" in fastfetchArgs(record({ draft_logo_color: "#010101" }), { logoStyle: "custom" })).toBe(false);
  });

  it("lets overrides replace what it built", () => {
    expect(fastfetchArgs(record(), { sysinfoColor: "", extra: 1 })).toMatchObject({ sysinfoColor: "", extra: 1 });
  });
});
