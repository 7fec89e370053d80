// The page's record and its saves against the real backend: every logo style's fastfetch
// arguments are taken, and a record changed in every zone is put back by the replay calls.
import { PNG } from "pngjs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ZONES, buildWorkingDesign, changedZones, fastfetchArgs, type WorkingDesign } from "../src/design";
import { buildReplayCalls, runReplayCalls } from "../src/history";
import { Session, TempHome, ownKittyConf } from "./harness";

const LOGO_STYLES = ["spin", "block", "image", "emblem", "custom", "distro", "minimal", "generated"];

/** A small picture with a colour gradient, made here so no sample file is needed. */
function gradientPng(): Buffer {
  const png = new PNG({ width: 32, height: 24 });
  for (let y = 0; y < png.height; ++y)
    for (let x = 0; x < png.width; ++x) {
      const at = (png.width * y + x) * 4;
      png.data.set([x * 8, y * 10, 128, 255], at);
    }
  return PNG.sync.write(png);
}

describe("the page's record against the real backend", () => {
  const home = new TempHome();
  let session: Session;
  let picture: string;

  beforeAll(async () => {
    home.write(".config/kitty/kitty.conf", ownKittyConf());
    picture = home.write("Pictures/zw-gradient.png", gradientPng());
    session = await Session.start("design", home);
  });

  afterAll(async () => {
    const nothingLeft = await session?.stop();
    home.remove();
    expect(nothingLeft).toBe(true);
  });

  /** The record as the page builds it from the live/draft view. */
  async function record(): Promise<WorkingDesign> {
    const view = await session.value("v2_read_terminal_colors", { terminalId: "kitty" });
    const capabilities = await session.value("v2_get_terminal_capabilities", { terminalId: "kitty" });
    return buildWorkingDesign(view, capabilities, { id: "draft", name: "Draft" });
  }

  /** Sends as the page does: a failed reply fails the run with its error. */
  const send = (cmd: string, args: Record<string, unknown>) => session.value(cmd, args);

  it.each(LOGO_STYLES)("the fastfetch draft takes the arguments built for the %s logo", async (style) => {
    const current = await record();
    const chosen: WorkingDesign = { ...current, logoStyle: style, logoText: "ZW", logoImagePath: picture };
    const reply = await session.call("v2_save_draft_fastfetch", { args: fastfetchArgs(chosen) });
    expect(reply.error).toBeUndefined();
    expect(reply.ok).toBe(true);
    expect((await record()).logoStyle).toBe(style);
  });

  it("replays a record over changes in every zone and gets it back by every comparator", async () => {
    const a = await record();
    const changed: WorkingDesign = {
      ...a,
      bg: "#203040",
      fg: "#e0d0c0",
      opacity: 0.8,
      padding: 12,
      backgroundImage: { path: picture, fit: null, visibility: 0.5, position: null, linear: null, tintGaps: null, flip: null },
      fontFamily: "Hack",
      fontSize: a.fontSize + 3,
      cursorStyle: a.cursorStyle === "beam" ? "block" : "beam",
      cursorColor: "#ff8800",
      showLogo: true,
      logoStyle: "block",
      logoText: "ZW",
      logoColorOwn: true,
      logoColor: "#33aa55",
      sysinfoStyle: a.sysinfoStyle === "kompakt" ? "standard" : "kompakt",
      sysinfoColorOwn: true,
      sysinfoColor: "#5566ff",
      alignValues: !a.alignValues,
      ffExtras: {
        ...a.ffExtras,
        logo_position: "top",
        logo_preserve_aspect_ratio: true,
        size_ndigits: 3,
        disk_health: true,
        show_all_ips: true,
      },
      segments: ["dir", "git", "user"],
      promptRules: [{ module: "username", show: "always", min_seconds: null }],
      accent: "#aa3377",
      addNewline: !a.addNewline,
      transient: !a.transient,
    };
    await runReplayCalls(buildReplayCalls(changed, a), send);
    const afterChanges = await record();
    expect(changedZones(afterChanges, a)).toEqual([...ZONES]);
    // The extras, the window's image and the prompt rule each reached the draft.
    expect(afterChanges.promptRules).toContainEqual({ module: "username", show: "always", min_seconds: null });
    expect(afterChanges.ffExtras).toMatchObject({ logo_position: "top", size_ndigits: 3, disk_health: true });
    expect(afterChanges.backgroundImage?.visibility).toBeCloseTo(0.5);

    await runReplayCalls(buildReplayCalls(a, afterChanges), send);
    const rebuilt = await record();
    expect(changedZones(rebuilt, a)).toEqual([]);
  });
});
