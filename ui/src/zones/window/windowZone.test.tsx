import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ratio } from "../../color";
import { failWithText } from "../../test/fakeTransport";
import { caps, design, mountZone, fakeProgram, settle } from "../testZone";
import { WindowZone } from "./WindowZone";
import { roleColour } from "./rules";

const { fake, sent, names } = fakeProgram();

const REFRESH = { cmd: "v2_read_terminal_colors", args: { terminalId: "kitty" } };
const ANSI16 = Array.from({ length: 16 }, (_, i) => `#${(i * 16).toString(16).padStart(2, "0")}1020`);
const IMAGE = { path: "/home/u/.local/share/zarnwick/bg.png", fit: "cover", visibility: 0.3, position: "center", linear: true, tintGaps: false, flip: "none" };
const PRESETS = [
  { id: "nord", name: "Nord", bg_hex: "#2E3440", fg_hex: "#D8DEE9" },
  { id: "nord-twin", name: "Nord Twin", bg_hex: "#2e3440", fg_hex: "#d8dee9" },
  { id: "paper", name: "Paper", bg_hex: "#ffffff", fg_hex: "#111111" },
];

const slider = (name: string) => screen.getByRole("slider", { name }) as HTMLInputElement;
const numberField = (name: string) => screen.getByRole("spinbutton", { name }) as HTMLInputElement;
const pressed = () => Array.from(document.querySelectorAll(".zw-chip[aria-pressed=true]")).map((b) => b.textContent);

describe("window zone controls", () => {
  it("shows the terminal-colour grid only for exactly 16 colours", () => {
    const eight = mountZone(WindowZone, design({ ansi: ANSI16.slice(0, 8) }));
    expect(document.querySelector("[data-setting-id='window.ansi']")).toBeNull();
    eight.view.unmount();
    mountZone(WindowZone, design({ ansi: ANSI16 }));
    expect(screen.getAllByRole("button", { name: /^Terminal-Farbe \d+$/ })).toHaveLength(16);
  });

  it("edits one terminal colour with the whole list in lower case", async () => {
    mountZone(WindowZone, design({ ansi: ANSI16 }));
    fireEvent.click(screen.getByRole("button", { name: "Terminal-Farbe 3" }));
    expect(screen.getByText(`Farbe 3 · Gelb · ${ANSI16[3]}`)).toBeTruthy();
    fireEvent.change(screen.getByRole("textbox", { name: "Terminal-Farbe 3 ändern (Hex)" }), { target: { value: "ABCDEF" } });
    await settle();
    const list = [...ANSI16];
    list[3] = "#abcdef";
    expect(sent()).toEqual([{ cmd: "v2_save_draft_window_details", args: { terminalId: "kitty", ansi: list, padding: null } }, REFRESH]);
  });

  it("marks the chosen scheme while it matches and unmarks it after another background", async () => {
    const d = design({ bg: "#101010", fg: "#eeeeee" });
    const zone = mountZone(WindowZone, d, { palettePresets: PRESETS });
    expect(pressed()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Nord Twin" }));
    await settle();
    expect(fake().argsOf("v2_save_draft_colors")).toEqual([{ terminalId: "kitty", bgHex: "#2e3440", fgHex: "#d8dee9" }]);
    zone.rerender({ ...d, bg: "#2e3440", fg: "#d8dee9" });
    expect(pressed()).toEqual(["Nord Twin"]);
    zone.rerender({ ...d, bg: "#000000", fg: "#d8dee9" });
    expect(pressed()).toEqual([]);
    zone.rerender({ ...d, bg: "#FFFFFF", fg: "#111111" });
    expect(pressed()).toEqual(["Paper"]);
  });

  it("loads the presets itself when the catalogue has none, and hides the schemes when that fails", async () => {
    fake().answer("v2_list_palette_presets", PRESETS);
    const one = mountZone(WindowZone, design());
    await settle();
    expect(screen.getByRole("group", { name: "Farbschema" })).toBeTruthy();
    one.view.unmount();
    fake().fail("v2_list_palette_presets", failWithText("no presets"));
    const two = mountZone(WindowZone, design());
    await settle();
    expect(screen.queryByRole("group", { name: "Farbschema" })).toBeNull();
    expect(two.onError).not.toHaveBeenCalled();
  });

  it("saves the opacity once per slider step and commits a typed 30 as 50", async () => {
    mountZone(WindowZone, design({ opacity: 1, blur: true }));
    for (let v = 99; v >= 50; v--) fireEvent.change(slider("Deckkraft"), { target: { value: String(v) } });
    await settle();
    const saves = fake().argsOf("v2_save_draft_transparency");
    expect(saves).toHaveLength(50);
    expect(saves[0]).toEqual({ opacity: 0.99, blur: true });
    expect(saves.at(-1)).toEqual({ opacity: 0.5, blur: true });
    fireEvent.focus(numberField("Deckkraft (%)"));
    fireEvent.change(numberField("Deckkraft (%)"), { target: { value: "30" } });
    fireEvent.blur(numberField("Deckkraft (%)"));
    await settle();
    expect(fake().argsOf("v2_save_draft_transparency").at(-1)).toEqual({ opacity: 0.5, blur: true });
  });

  it("lets the system-information values follow a new text colour, not a new letter case", async () => {
    const d = design({ fg: "#aabbcc", valueColor: "#ff0000" });
    mountZone(WindowZone, d);
    fireEvent.change(screen.getByRole("textbox", { name: "Text (Hex)" }), { target: { value: "#AABBCC" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Text (Hex)" }), { key: "Enter" });
    await settle();
    expect(names()).toEqual([]);
    fireEvent.change(screen.getByRole("textbox", { name: "Text (Hex)" }), { target: { value: "#ddeeff" } });
    await settle();
    expect(names()).toEqual(["v2_save_draft_colors", "v2_save_draft_fastfetch", "v2_read_terminal_colors"]);
    expect(fake().argsOf("v2_save_draft_colors")[0]).toEqual({ terminalId: "kitty", bgHex: d.bg, fgHex: "#ddeeff" });
    expect((fake().argsOf("v2_save_draft_fastfetch")[0].args as Record<string, unknown>).sysinfoValueColor).toBe("");
  });

  it("lists what the terminal lacks in its fixed order and drops those advanced controls", () => {
    const none = Object.fromEntries(
      ["blur_support", "opacity_support", "hide_decorations", "background_image", "padding", "custom_palette", "background_image_flip"].map((f) => [f, "unsupported"]),
    );
    mountZone(WindowZone, design({ ansi: ANSI16 }, caps(none)));
    const lines = Array.from(document.querySelectorAll("[data-testid=inspector-unsupported] li, [data-testid=inspector-unsupported] p")).map((l) => l.textContent ?? "");
    const labels = lines.map((l) => l.split(":")[0]);
    expect(labels).toEqual(["16 Terminal-Farben", "Innenabstand", "Hintergrundbild", "Rahmenloses Fenster (ohne Titelleiste)", "Deckkraft", "Unschärfe"]);
    expect(screen.queryByRole("slider", { name: "Deckkraft" })).toBeNull();
    expect(screen.getByText("Erweitert (1)")).toBeTruthy();
  });

  it("shows a partial image reason, hides image extras the terminal lacks without listing them", () => {
    const d = design({ backgroundImage: IMAGE }, caps({ background_image: "partial", background_image_flip: "unsupported", background_image_scaling: "unsupported" }));
    mountZone(WindowZone, d);
    expect(screen.getByText("background_image partly")).toBeTruthy();
    expect(document.querySelector("[data-setting-id='window.bgPosition']")).not.toBeNull();
    expect(document.querySelector("[data-setting-id='window.bgFlip']")).toBeNull();
    expect(document.querySelector("[data-setting-id='window.bgLinear']")).toBeNull();
    expect(document.querySelector("[data-testid=inspector-unsupported]")).toBeNull();
    expect(screen.getByText("Erweitert (5)")).toBeTruthy();
  });

  it("warns about the image visibility above 60 %", () => {
    const zone = mountZone(WindowZone, design({ backgroundImage: { ...IMAGE, visibility: 0.61 } }));
    expect(screen.queryByText("Hohe Bild-Sichtbarkeit kann die Lesbarkeit der Schrift erschweren.")).not.toBeNull();
    zone.rerender(design({ backgroundImage: { ...IMAGE, visibility: 0.6 } }));
    expect(screen.queryByText("Hohe Bild-Sichtbarkeit kann die Lesbarkeit der Schrift erschweren.")).toBeNull();
  });
});

describe("background image", () => {
  const chooser = () => document.querySelector("input[type=file]") as HTMLInputElement;
  const drop = async (file: File) => {
    fireEvent.drop(screen.getByRole("button", { name: "Hintergrundbild auswählen oder hierher ziehen" }), {
      dataTransfer: { files: [file], types: ["Files"] },
    });
    await settle();
  };

  it("refuses a GIF and an image over 15 MiB without calling the backend", async () => {
    mountZone(WindowZone, design());
    await drop(new File(["GIF89a"], "a.gif", { type: "image/gif" }));
    expect(screen.getByRole("alert").textContent).toBe("Nur PNG-, JPG- und WebP-Bilder sind möglich.");
    const big = new File(["x"], "big.png", { type: "image/png" });
    Object.defineProperty(big, "size", { value: 16 * 1024 * 1024 });
    await drop(big);
    expect(screen.getByRole("alert").textContent).toBe("Das Bild ist zu groß (höchstens 15 MiB).");
    const edge = new File(["x"], "edge.png", { type: "image/png" });
    Object.defineProperty(edge, "size", { value: 15_728_640 });
    expect(sent()).toEqual([]);
    fake().answer("v2_import_background_image_bytes", { path: "/p/edge.png", data_url: "data:image/png;base64,eA==" });
    fireEvent.change(chooser(), { target: { files: [edge] } });
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(names()[0]).toBe("v2_import_background_image_bytes");
  });

  it("sets a dropped image and gives the preview its picture only after the save", async () => {
    fake().answer("v2_import_background_image_bytes", { path: "/p/bg.png", data_url: "data:image/png;base64,UE5H" });
    const zone = mountZone(WindowZone, design());
    await drop(new File(["PNG"], "bg.png", { type: "image/png" }));
    expect(sent()).toEqual([
      { cmd: "v2_import_background_image_bytes", args: { filename: "bg.png", dataBase64: "UE5H" } },
      {
        cmd: "v2_save_draft_background_image",
        args: { terminalId: "kitty", path: "/p/bg.png", fit: null, visibility: null, position: null, linear: null, tintGaps: null, flip: null },
      },
      REFRESH,
    ]);
    expect(zone.showBackgroundPicture).toHaveBeenCalledWith("data:image/png;base64,UE5H");
    expect(zone.onToast).toHaveBeenCalledWith("Hintergrundbild gesetzt");
  });

  it("shows the error of a failed image save and neither the picture nor the toast", async () => {
    fake().answer("v2_pick_background_image_file", { path: "/p/x.png", data_url: "data:image/png;base64,eA==" });
    fake().fail("v2_save_draft_background_image", failWithText("disk full"));
    const zone = mountZone(WindowZone, design());
    fireEvent.click(screen.getAllByRole("button", { name: "Bild wählen …" })[0]);
    await settle();
    expect(zone.onError).toHaveBeenCalledTimes(1);
    expect((zone.onError.mock.calls[0][0] as Error).message).toBe("disk full");
    expect(zone.showBackgroundPicture).not.toHaveBeenCalled();
    expect(zone.onToast).not.toHaveBeenCalled();
    expect(names()).toEqual(["v2_pick_background_image_file", "v2_save_draft_background_image"]);
  });

  it("does nothing for a cancelled chooser and tells when no desktop wallpaper exists", async () => {
    const zone = mountZone(WindowZone, design());
    fireEvent.click(screen.getAllByRole("button", { name: "Bild wählen …" })[0]);
    fireEvent.click(screen.getByRole("button", { name: "Desktop-Wallpaper übernehmen" }));
    await settle();
    expect(names()).toEqual(["v2_pick_background_image_file", "v2_adopt_desktop_wallpaper"]);
    expect(zone.onToast.mock.calls).toEqual([["Es wurde kein Bild gefunden."]]);
  });

  it("removes the image and clears the preview picture", async () => {
    const zone = mountZone(WindowZone, design({ backgroundImage: IMAGE, backgroundImageDataUrl: "data:x" }));
    expect(screen.getByRole("img", { name: "Vorschau des Hintergrundbilds" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Bild entfernen" }));
    await settle();
    expect(fake().argsOf("v2_save_draft_background_image")[0].path).toBe("");
    expect(zone.showBackgroundPicture).toHaveBeenCalledWith(null);
    expect(zone.onToast).toHaveBeenCalledWith("Hintergrundbild entfernt");
  });

  it("says so when the preview has no picture for a set image", () => {
    mountZone(WindowZone, design({ backgroundImage: IMAGE, backgroundImageDataUrl: null }));
    expect(screen.getByText(/Die Vorschau kann dieses Bild nicht zeigen/)).toBeTruthy();
    expect(screen.queryByRole("img")).toBeNull();
  });

  it("sends the visibility saves one after another, so the draft ends on the last value", async () => {
    let stored: unknown = null;
    let call = 0;
    // Earlier calls answer later: without waiting, the first value would land last.
    fake().answer("v2_save_draft_background_image", (args: Record<string, unknown>) => {
      const delay = 30 - 10 * call++;
      return new Promise((resolve) =>
        setTimeout(() => {
          stored = args.visibility;
          resolve(null);
        }, delay),
      );
    });
    mountZone(WindowZone, design({ backgroundImage: IMAGE }));
    for (const v of ["40", "50", "70"]) fireEvent.change(slider("Bild-Sichtbarkeit (0–100 %)"), { target: { value: v } });
    await act(() => new Promise((r) => setTimeout(r, 120)));
    expect(fake().argsOf("v2_save_draft_background_image").map((a) => a.visibility)).toEqual([0.4, 0.5, 0.7]);
    expect(stored).toBe(0.7);
  });
});

describe("wallpaper colours", () => {
  it("turns channel objects into lower-case colours, clamped, and applies them", async () => {
    fake().answer("detect_wallpaper_cmd", { path: "/home/u/wall.jpg" });
    fake().answer("derive_generated_palette_cmd", { roles: { background: { r: 10.4, g: 300, b: -4 }, foreground: { r: 171, g: 205.6, b: 239 } } });
    const zone = mountZone(WindowZone, design({ valueColor: null }));
    fireEvent.click(screen.getByRole("button", { name: "Aus aktuellem Wallpaper" }));
    await settle();
    expect(sent()).toEqual([
      { cmd: "detect_wallpaper_cmd", args: {} },
      { cmd: "derive_generated_palette_cmd", args: { imagePath: "/home/u/wall.jpg", mode: "dark" } },
      { cmd: "v2_save_draft_colors", args: { terminalId: "kitty", bgHex: "#0aff00", fgHex: "#abceef" } },
      REFRESH,
    ]);
    expect(zone.onToast).toHaveBeenCalledWith("Wallpaper-Farben übernommen");
  });

  it("keeps a colour text, falls back for anything else, and stops without a path", async () => {
    expect(roleColour("#A1B2C3", "#000000")).toBe("#A1B2C3");
    expect(roleColour("red", "#123456")).toBe("#123456");
    expect(roleColour({ r: 1, g: "2", b: 3 }, "#123456")).toBe("#123456");
    const zone = mountZone(WindowZone, design());
    // The second "Bild wählen …" is the wallpaper one.
    fireEvent.click(screen.getAllByRole("button", { name: "Bild wählen …" })[1]);
    await settle();
    expect(names()).toEqual(["pick_wallpaper_file_cmd"]);
    expect(zone.onToast).toHaveBeenCalledWith("Kein Hintergrundbild gefunden.");
  });
});

describe("contrast note and repair", () => {
  it("names the weakest area when all pass, and says when the colours are invalid", () => {
    const zone = mountZone(WindowZone, design({ bg: "#000000", fg: "#ffffff", accent: "#00ff00", segColors: {}, cursorColor: null, showSysinfo: false, showLogo: false }));
    expect(screen.getByTestId("contrast-note").textContent).toBe("Alle Farben gut lesbar — schwächster Wert: Prompt 15,3 : 1");
    zone.rerender(design({ bg: "#00", fg: "#ffffff" }));
    expect(screen.getByTestId("contrast-note").textContent).toBe("Kontrast nicht berechenbar (ungültige Farbe)");
  });

  it("lists the failing areas and saves the repairs in their order", async () => {
    const d = design({
      bg: "#ffffff",
      fg: "#777777",
      cursorColor: "#eeeeee",
      showLogo: true,
      logoStyle: "minimal",
      logoColor: "#dddddd",
      showSysinfo: true,
      sysinfoColor: "#000000",
      valueColor: "#cccccc",
      groupBox: "none",
      accent: "#ffff00",
      separator: "none",
      segments: ["dir", "git"],
      segColors: { dir: "#eeeeee", git: "#000000" },
    });
    const zone = mountZone(WindowZone, d);
    const warning = screen.getByRole("status").textContent ?? "";
    expect(warning.startsWith("Schwer lesbar: Haupttext (4,4 : 1), Cursor (1,1 : 1), Logo (1,3 : 1), Systeminfo-Werte (1,6 : 1), Prompt (1,0 : 1), Prompt-Blöcke (1,1 : 1)")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Alle Kontraste verbessern" }));
    await settle();
    expect(names()).toEqual([
      "v2_save_draft_colors",
      "v2_save_draft_cursor_color",
      "v2_save_draft_fastfetch",
      "v2_save_draft_prompt_colors",
      "v2_read_terminal_colors",
    ]);
    const fg = fake().argsOf("v2_save_draft_colors")[0].fgHex as string;
    expect(ratio("#ffffff", fg)).toBeGreaterThanOrEqual(7);
    const ff = fake().argsOf("v2_save_draft_fastfetch")[0].args as Record<string, unknown>;
    expect(ratio("#ffffff", ff.logoColor)).toBeGreaterThanOrEqual(7);
    expect(ratio("#ffffff", ff.sysinfoValueColor)).toBeGreaterThanOrEqual(7);
    expect(ff.sysinfoColor).toBe(d.sysinfoColorOwn ? d.sysinfoColor : null);
    const prompt = fake().argsOf("v2_save_draft_prompt_colors")[0];
    expect(ratio("#ffffff", prompt.accentHex)).toBeGreaterThanOrEqual(7);
    expect((prompt.segColors as Record<string, string>).git).toBe("#000000");
    expect(zone.onToast).toHaveBeenCalledWith("Kontraste verbessert");
  });

  it("saves only the text colour when only the text fails", async () => {
    mountZone(WindowZone, design({ bg: "#ffffff", fg: "#777777", cursorColor: null, showLogo: false, showSysinfo: false, accent: "#000000", segColors: {} }));
    fireEvent.click(screen.getByRole("button", { name: "Alle Kontraste verbessern" }));
    await settle();
    expect(names()).toEqual(["v2_save_draft_colors", "v2_read_terminal_colors"]);
  });
});

describe("window zone on a fastfetch file with more entries than the design holds", () => {
  const question = () => screen.queryByTestId("fetch-entries-over-limit");
  const text = async (value: string) => {
    fireEvent.change(screen.getByRole("textbox", { name: "Text (Hex)" }), { target: { value } });
    await settle();
  };
  const answer = async (name: string) => {
    fireEvent.click(within(question()!).getByRole("button", { name }));
    await settle();
  };

  it("holds a text colour the values follow until the user chooses: cancel sends nothing, saving anyway sends both", async () => {
    mountZone(WindowZone, design({ fg: "#aabbcc", valueColor: "#ff0000", fetchEntriesOverLimit: 150 }));
    await text("#ddeeff");
    expect(names()).toEqual([]);
    expect(question()!.textContent).toContain("Deine fastfetch-Konfiguration hat 150 Einträge, der Entwurf hält höchstens 48.");
    await answer("Abbrechen");
    expect([question(), names()]).toEqual([null, []]);
    await text("#112233");
    await answer("Trotzdem speichern");
    expect(names()).toEqual(["v2_save_draft_colors", "v2_save_draft_fastfetch", "v2_read_terminal_colors"]);
    expect(fake().argsOf("v2_save_draft_colors")[0].fgHex).toBe("#112233");
  });

  it("the contrast repair asks before any of its saves", async () => {
    mountZone(WindowZone, design({ bg: "#ffffff", fg: "#777777", logoColor: "#dddddd", showLogo: true, fetchEntriesOverLimit: 60 }));
    fireEvent.click(screen.getByRole("button", { name: "Alle Kontraste verbessern" }));
    await settle();
    expect([question() !== null, names()]).toEqual([true, []]);
    await answer("Abbrechen");
    expect(names()).toEqual([]);
  });

  it.each([
    ["a colour the values do not follow", { valueColor: null, fetchEntriesOverLimit: 150 }],
    ["a file within the limit", { valueColor: "#ff0000", fetchEntriesOverLimit: null }],
  ] as const)("%s saves at once", async (_label, fields) => {
    mountZone(WindowZone, design({ fg: "#aabbcc", ...fields }));
    await text("#ddeeff");
    expect(question()).toBeNull();
    expect(names()[0]).toBe("v2_save_draft_colors");
  });
});

describe("window zone reset", () => {
  it("brings every usable value back to the baseline in its order", async () => {
    const baseline = design({ bg: "#000000", fg: "#ffffff", opacity: 0.8, blur: false, ansi: [], padding: null, hideDecorations: false, backgroundImage: null });
    const current = design({ bg: "#111111", fg: "#eeeeee", opacity: 1, blur: true, ansi: ANSI16, padding: 12, hideDecorations: true, backgroundImage: IMAGE });
    const zone = mountZone(WindowZone, current, { baseline });
    fireEvent.click(screen.getByRole("button", { name: /Bereich zurücksetzen/ }));
    await settle();
    expect(sent()).toEqual([
      { cmd: "v2_save_draft_colors", args: { terminalId: "kitty", bgHex: "#000000", fgHex: "#ffffff" } },
      { cmd: "v2_save_draft_transparency", args: { opacity: 0.8, blur: false } },
      { cmd: "v2_save_draft_window_details", args: { terminalId: "kitty", ansi: [], padding: null, hideDecorations: false } },
      { cmd: "v2_clear_draft_padding", args: { terminalId: "kitty" } },
      {
        cmd: "v2_save_draft_background_image",
        args: { terminalId: "kitty", path: "", fit: null, visibility: null, position: null, linear: null, tintGaps: null, flip: null },
      },
      REFRESH,
    ]);
    expect(zone.showBackgroundPicture).toHaveBeenCalledWith(null);
  });

  it("restores a baseline image and palette, and skips what the terminal cannot do", async () => {
    const none = caps({ hide_decorations: "unsupported", padding: "unsupported", background_image: "unsupported" });
    const baseline = design({ ansi: ANSI16, padding: 4, backgroundImage: IMAGE }, none);
    const current = design({ ansi: ANSI16.map(() => "#000000"), padding: 10, backgroundImage: null }, none);
    mountZone(WindowZone, current, { baseline });
    fireEvent.click(screen.getByRole("button", { name: /Bereich zurücksetzen/ }));
    await settle();
    expect(sent().slice(2)).toEqual([
      { cmd: "v2_save_draft_window_details", args: { terminalId: "kitty", ansi: ANSI16, padding: null } },
      REFRESH,
    ]);
  });
});
