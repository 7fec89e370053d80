import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, type Language } from "../../i18n";
import { settle as settleOnce } from "../../test/dom";
import { installFakePictures, pictureFile, type FakePictures, type PictureSpec } from "../../test/fakePicture";
import { ImageToBlocksImporter } from "./ImageToBlocksImporter";

let fakes: FakePictures;
beforeEach(() => {
  fakes = installFakePictures();
});
afterEach(() => {
  cleanup();
  fakes.restore();
});

/** The file read, the picture load and the draw each take a turn of their own. */
async function settle(): Promise<void> {
  for (let turn = 0; turn < 4; turn++) await settleOnce();
}

const BLUE: PictureSpec["rgba"] = [48, 128, 255, 255];

function mount(language: Language = "de") {
  const onApply = vi.fn();
  render(
    <LanguageProvider initialLanguage={language}>
      <ImageToBlocksImporter defaultColor="#102030" onApply={onApply} />
    </LanguageProvider>,
  );
  const root = () => document.querySelector("[data-setting-id='logo.imageToAscii']") as HTMLElement;
  const chooser = () => document.querySelector("input[type=file]") as HTMLInputElement;
  const zone = () => screen.getByRole("button", { name: language === "de" ? "Bild auswählen oder hierher ziehen" : "Choose or drop an image" });
  const choose = async (file: File) => {
    fireEvent.change(chooser(), { target: { files: [file] } });
    await settle();
  };
  const drop = async (file: File) => {
    fireEvent.drop(zone(), { dataTransfer: { files: [file], types: ["Files"] } });
    await settle();
  };
  const sizeText = () => document.querySelector("[data-testid=image-import-size]")?.textContent ?? null;
  const preview = () => [...document.querySelectorAll(".zw-image-import-preview > div")].map((d) => [d.textContent, (d as HTMLElement).style.color]);
  const alert = () => screen.queryByRole("alert")?.textContent ?? null;
  const pressChip = async (label: string) => {
    fireEvent.click(screen.getByRole("button", { name: label }));
    await settle();
  };
  const apply = () => screen.getByRole("button", { name: language === "de" ? "Als ASCII-Logo übernehmen" : "Use as ASCII logo" });
  return { onApply, root, chooser, zone, choose, drop, sizeText, preview, alert, pressChip, apply };
}

/** A file whose reported size is `bytes` without holding them. */
function sized(file: File, bytes: number): File {
  Object.defineProperty(file, "size", { value: bytes });
  return file;
}

describe("ImageToBlocksImporter texts", () => {
  it.each([
    ["de", "Bild zu ASCII-Art umwandeln", "Vollblock Blöcke Halbblöcke ASCII", "Breite (Zeichen)"],
    ["en", "Convert image to ASCII art", "Solid Blocks Half-blocks ASCII", "Width (chars)"],
  ] as const)("in %s", (language, title, chips, width) => {
    const { root, zone, chooser, apply } = mount(language);
    expect(root().textContent).toContain(title);
    expect(zone().textContent).toBe(
      language === "de"
        ? "Bild hierher ziehen oder klicken zum AuswählenPNG, JPG, SVG, WebP, BMP · funktioniert in jedem Terminal"
        : "Drop an image here or click to choosePNG, JPG, SVG, WebP, BMP · works in every terminal",
    );
    expect(chooser().accept).toBe("image/png,image/jpeg,image/svg+xml,image/webp,image/bmp");
    const group = screen.getByRole("group", { name: language === "de" ? "Zeichen-Stil" : "Character style" });
    expect([...group.querySelectorAll("button")].map((b) => b.textContent).join(" ")).toBe(chips);
    expect(group.querySelector("[aria-pressed=true]")?.textContent).toBe(chips.split(" ")[0]);
    expect(screen.getByRole("spinbutton", { name: width })).toHaveProperty("value", "30");
    expect(screen.queryByRole("button", { name: language === "de" ? "Zurücksetzen" : "Reset" })).toBeNull();
    expect(apply()).toHaveProperty("disabled", true);
  });
});

describe("ImageToBlocksImporter refusals", () => {
  it.each([
    ["a text file", new File(["x"], "notes.txt", { type: "text/plain" }), "Bitte wähle eine Bilddatei (PNG, JPG, SVG, WebP, BMP)."],
    ["a file without type or image name", new File(["x"], "logo", { type: "" }), "Bitte wähle eine Bilddatei (PNG, JPG, SVG, WebP, BMP)."],
    [
      "a picture of 10,485,761 bytes",
      sized(pictureFile({ width: 300, height: 100 }), 10_485_761),
      "Das Bild ist zu groß (über 10 MB). Bitte wähle eine kleinere Datei.",
    ],
  ])("%s is refused before it is read", async (_name, file, text) => {
    const read = vi.spyOn(FileReader.prototype, "readAsDataURL");
    const { drop, alert, onApply, apply, sizeText } = mount();
    await drop(file);
    expect(alert()).toBe(text);
    expect([read.mock.calls.length, fakes.draws.length, sizeText()]).toEqual([0, 0, null]);
    fireEvent.click(apply());
    expect(onApply).not.toHaveBeenCalled();
  });

  it.each([
    ["a GIF (not offered by the chooser)", pictureFile({ width: 300, height: 100 }, "anim.gif", "image/gif")],
    ["no type but an image name in any case", pictureFile({ width: 300, height: 100 }, "LOGO.JPEG", "")],
    ["exactly 10,485,760 bytes", sized(pictureFile({ width: 300, height: 100 }), 10_485_760)],
  ])("%s is taken", async (_name, file) => {
    const { choose, alert, sizeText } = mount();
    await choose(file);
    expect([alert(), sizeText()]).toEqual([null, "30 × 5 Zeichen · 1 Farben"]);
  });

  it.each([
    ["an undecodable picture", { broken: true }, "Could not load the image (invalid format)"],
    ["a picture of zero size", { width: 0, height: 0 }, "The image size is invalid"],
    ["a picture of 8000 × 5001", { width: 8000, height: 5001 }, "The picture has too many pixels (more than 40 megapixels)"],
  ])("%s shows its failure in the page language and clears the result", async (_name, patch, text) => {
    const { choose, alert, sizeText, preview, apply, onApply } = mount("en");
    await choose(pictureFile({ width: 300, height: 100, rgba: BLUE }));
    expect(sizeText()).toBe("30 × 5 chars · 1 colors");
    await choose(pictureFile({ width: 300, height: 100, rgba: BLUE, ...patch }, "second.png"));
    expect([alert(), sizeText(), preview()]).toEqual([text, null, []]);
    expect(fakes.draws).toHaveLength(1);
    fireEvent.click(apply());
    expect(onApply).not.toHaveBeenCalled();
  });

  it("a later accepted file clears the error", async () => {
    const { choose, alert } = mount();
    await choose(new File(["x"], "a.txt", { type: "text/plain" }));
    expect(alert()).not.toBeNull();
    await choose(pictureFile({ width: 300, height: 100 }));
    expect(alert()).toBeNull();
  });
});

describe("ImageToBlocksImporter conversion", () => {
  it("shows the picture's size and the art, in blocks and in half blocks", async () => {
    const { choose, zone, sizeText, preview, pressChip } = mount();
    await choose(pictureFile({ width: 300, height: 100, rgba: BLUE }, "blau.png"));
    expect(zone().textContent).toBe("blau.png300×100 px · Klicken zum Wechseln");
    expect(preview()).toEqual(Array(5).fill(["█".repeat(30), "rgb(48, 128, 255)"]));
    await pressChip("Blöcke");
    expect([sizeText(), preview()[0][0]]).toEqual(["30 × 5 Zeichen · 1 Farben", "▒".repeat(30)]);
    await pressChip("Halbblöcke");
    expect(fakes.draws.map((d) => [d.width, d.height])).toEqual([
      [30, 5],
      [30, 5],
      [30, 10],
    ]);
    expect(sizeText()).toBe("30 × 5 Zeichen · 1 Farben");
  });

  it("the width re-decodes; colour bands off draw in the default colour", async () => {
    const { choose, sizeText, preview } = mount();
    await choose(pictureFile({ width: 300, height: 100, rgba: BLUE }));
    const field = screen.getByRole("spinbutton", { name: "Breite (Zeichen)" });
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: "48" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await settle();
    expect([fakes.draws.at(-1)?.width, fakes.draws.at(-1)?.height, sizeText()]).toEqual([48, 8, "48 × 8 Zeichen · 1 Farben"]);
    fireEvent.click(screen.getByRole("switch", { name: "Farben je Zeile übernehmen" }));
    await settle();
    expect(sizeText()).toBe("48 × 8 Zeichen");
    expect(preview()[0][1]).toBe("rgb(16, 32, 48)");
  });

  it("the fine-tune controls convert again without decoding", async () => {
    const { choose, preview, pressChip } = mount();
    await choose(pictureFile({ width: 300, height: 100, rgba: [20, 20, 20, 255] }));
    await pressChip("ASCII");
    const draws = fakes.draws.length;
    expect(preview()[0][0]).toBe(".".repeat(30));
    fireEvent.click(screen.getByRole("switch", { name: "Helligkeit invertieren" }));
    await settle();
    expect(preview()[0][0]).toBe("@".repeat(30));
    const brightness = screen.getByRole("slider", { name: "Helligkeit" });
    fireEvent.change(brightness, { target: { value: "50" } });
    await settle();
    // 20 + 127.5 rounds to 148: inverted 107 gives ramp index 5.
    expect(preview()[0]).toEqual(["=".repeat(30), "rgb(148, 148, 148)"]);
    expect(fakes.draws.length).toBe(draws);
  });

  it("hands the lines and one colour per line over; without colour bands no colours", async () => {
    const { choose, apply, onApply } = mount();
    await choose(pictureFile({ width: 300, height: 100, rgba: BLUE }));
    fireEvent.click(apply());
    expect(onApply).toHaveBeenLastCalledWith(Array(5).fill("█".repeat(30)), Array(5).fill("#3080ff"));
    fireEvent.click(screen.getByRole("switch", { name: "Farben je Zeile übernehmen" }));
    await settle();
    fireEvent.click(apply());
    expect(onApply).toHaveBeenLastCalledWith(Array(5).fill("█".repeat(30)), undefined);
  });

  it("a decode overtaken by a newer one is dropped", async () => {
    const { choose, zone, preview, sizeText } = mount();
    await choose(pictureFile({ width: 300, height: 100, rgba: [255, 0, 0, 255], hold: "first" }, "rot.png"));
    await choose(pictureFile({ width: 300, height: 200, rgba: [0, 255, 0, 255], hold: "second" }, "gruen.png"));
    await fakes.release("second");
    await settle();
    await fakes.release("first");
    await settle();
    expect([zone().textContent, sizeText(), preview()[0][1]]).toEqual([
      "gruen.png300×200 px · Klicken zum Wechseln",
      "30 × 10 Zeichen · 1 Farben",
      "rgb(0, 255, 0)",
    ]);
  });

  it("a failure overtaken by a newer decode shows nothing", async () => {
    const { choose, alert, sizeText } = mount();
    await choose(pictureFile({ width: 300, height: 100, broken: true, hold: "bad" }));
    await choose(pictureFile({ width: 300, height: 100, rgba: BLUE }));
    await fakes.release("bad");
    await settle();
    expect([alert(), sizeText()]).toEqual([null, "30 × 5 Zeichen · 1 Farben"]);
  });

  it("reset clears file, size, result and error, and drops a running decode", async () => {
    const { choose, zone, sizeText, alert } = mount();
    await choose(pictureFile({ width: 300, height: 100, rgba: BLUE }));
    await choose(pictureFile({ width: 300, height: 100, hold: "late" }));
    fireEvent.click(screen.getByRole("button", { name: "Zurücksetzen" }));
    await settle();
    await fakes.release("late");
    await settle();
    expect([zone().textContent?.startsWith("Bild hierher ziehen"), sizeText(), alert()]).toEqual([true, null, null]);
    expect(screen.queryByRole("button", { name: "Zurücksetzen" })).toBeNull();
  });
});
