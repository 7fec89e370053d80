import { describe, expect, it } from "vitest";
import reports from "../test/capabilityReports.fixture.json";
import { record } from "../test/records";
import { textLookup } from "../test/texts";
import { capabilityControls, capabilityReason } from "./capabilities";

const de = textLookup("de");
const en = textLookup("en");

describe("capabilityReason", () => {
  it.each([
    ["blur_support", "Needs KWin blur effect", "Hintergrund-Unschärfe für Foot braucht einen aktiven Compositor, der Unschärfe unterstützt."],
    ["blur_support", "only under Wayland", "Hintergrund-Unschärfe für Foot braucht einen aktiven Compositor, der Unschärfe unterstützt."],
    ["blur_support", "Use a window rule of your compositor", "Foot kann den Hintergrund nicht unscharf zeichnen. Das geht nur über Fensterregeln des Desktops."],
    ["blur_support", "KWin: set a Window-Rule", "Foot kann den Hintergrund nicht unscharf zeichnen. Das geht nur über Fensterregeln des Desktops."],
    ["blur_support", "", "Foot unterstützt keine native Hintergrund-Unschärfe."],
    ["opacity_support", "x", "Foot unterstützt keine transparente Hintergrund-Deckkraft."],
    ["cursor_trail", "x", "Foot unterstützt keinen Cursor-Schweif."],
    ["cursor_shape", "x", "Foot unterstützt keine freie Wahl der Cursorform."],
    ["custom_palette", "x", "Foot übernimmt die 16 Terminal-Farben nicht über Zarnwick."],
    ["padding", "x", "Foot hat keinen einstellbaren Innenabstand."],
    ["cursor_color", "x", "Foot übernimmt die Cursorfarbe aus dem Farbschema, nicht einzeln."],
    ["cursor_blink", "x", "Foot unterstützt keine Einstellung für Cursor-Blinken."],
    ["font_custom", "x", "Foot unterstützt keine benutzerdefinierte Schriftart über Zarnwick."],
    ["prompt_starship", "x", "Foot unterstützt die Starship-Prompt-Integration nicht direkt."],
    ["background_image", "x", "Foot kann kein Hintergrundbild anzeigen."],
    ["hide_decorations", "Frames come from the desktop.", "Frames come from the desktop."],
    ["hide_decorations", "", "Foot kann den Fensterrahmen nicht über die Konfiguration ausblenden."],
    ["hide_decorations", "   ", "Foot kann den Fensterrahmen nicht über die Konfiguration ausblenden."],
    ["font_line_height", "Only absolute heights.", "Only absolute heights."],
    ["font_line_height", "", "Foot kann Zeilenhöhe oder Zeichenabstand nicht über die Konfiguration ändern."],
    ["font_letter_spacing", null, "Foot kann Zeilenhöhe oder Zeichenabstand nicht über die Konfiguration ändern."],
    ["fastfetch_support", "x", "Foot unterstützt Fastfetch nicht direkt."],
    ["logo_image", "x", "Foot unterstützt diese Option nicht."],
    ["background_image_flip", "x", "Foot unterstützt diese Option nicht."],
  ])("%s with reason %j", (feature, reason, text) => {
    expect(capabilityReason(feature, "Foot", reason, de)).toBe(text);
  });

  it("speaks English too", () => {
    expect(capabilityReason("blur_support", "Kitty", "KWin", en)).toBe("Background blur for Kitty requires an active compositor with blur support.");
    expect(capabilityReason("other", "Kitty", "", en)).toBe("Kitty does not support this option.");
  });

  const recorded = Object.entries(reports as Record<string, { name: string; report: Record<string, unknown> }>);

  it("the seven terminals' recorded reports each carry all nineteen features", () => {
    expect(recorded.length).toBe(7);
    for (const [, { report }] of recorded) {
      expect(Object.keys(report).filter((k) => typeof report[k] === "object").length).toBeGreaterThanOrEqual(19);
    }
  });

  it.each(recorded)("every text for %s names the terminal and is no raw key", (_id, { name, report }) => {
    for (const [feature, entry] of Object.entries(report)) {
      if (typeof entry !== "object" || entry === null) continue;
      const reason = (entry as { reason?: string | null }).reason ?? "";
      for (const t of [de, en]) {
        const text = capabilityReason(feature, name, reason, t);
        expect(text, `${feature}: ${text}`).not.toMatch(/^capabilities\./);
        expect(text, `${feature}: ${text}`).not.toContain("{{");
        expect(text.toLowerCase(), `${feature}: ${text}`).toContain(name.toLowerCase().split(" ").pop()!);
      }
    }
  });
});

describe("the capability rule", () => {
  const caps = (status: Record<string, string>) =>
    Object.fromEntries(Object.entries(status).map(([k, s]) => [k, { status: s, reason: k === "padding" ? "" : "Needs KWin" }]));
  const controls = [
    { feature: "blur_support", label: "Unschärfe", advanced: 1 },
    { feature: "padding", label: "Innenabstand", advanced: 2 },
    { feature: "opacity_support", label: "Deckkraft" },
  ];

  it("draws supported and partial controls and lists the unsupported ones with their reasons", () => {
    const out = capabilityControls(
      record({}, caps({ blur_support: "partial", padding: "unsupported", opacity_support: "supported" })),
      "Foot",
      controls,
      de,
    );
    expect(controls.map((c) => out.drawn(c.feature))).toEqual([true, false, true]);
    expect(out.unsupported).toEqual([{ id: "padding", label: "Innenabstand", reason: "Foot hat keinen einstellbaren Innenabstand." }]);
    expect(out.advancedHidden).toBe(2);
  });

  it("hides every unsupported one and sums the advanced controls that go", () => {
    const out = capabilityControls(
      record({}, caps({ blur_support: "unsupported", padding: "unsupported", opacity_support: "unsupported" })),
      "Foot",
      controls,
      de,
    );
    expect(out.unsupported.map((e) => [e.id, e.reason])).toEqual([
      ["blur_support", "Hintergrund-Unschärfe für Foot braucht einen aktiven Compositor, der Unschärfe unterstützt."],
      ["padding", "Foot hat keinen einstellbaren Innenabstand."],
      ["opacity_support", "Foot unterstützt keine transparente Hintergrund-Deckkraft."],
    ]);
    expect(out.advancedHidden).toBe(3);
  });
});
