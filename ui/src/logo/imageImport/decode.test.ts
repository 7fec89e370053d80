import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { CATALOGUE, translate, type Language, type TextLookup } from "../../i18n";
import { installFakePictures, pictureFile, type FakePictures } from "../../test/fakePicture";
import { imageToBlocks } from "./blocks";
import { decodeImageForBlocks, ImageDecodeError } from "./decode";

const lookup =
  (language: Language): TextLookup =>
  (key, values, fallback) =>
    translate(CATALOGUE, language, key, values, fallback);

let fakes: FakePictures;
beforeEach(() => {
  fakes = installFakePictures();
});
afterEach(() => fakes.restore());

describe("decodeImageForBlocks", () => {
  it.each([
    ["300 × 100 in blocks", 300, 100, "blocks", [30, 5], 5],
    ["300 × 100 in half blocks", 300, 100, "halfblocks", [30, 10], 5],
    ["10 × 1000 capped", 10, 1000, "ascii", [30, 40], 40],
    ["10 × 1000 capped in half blocks", 10, 1000, "halfblocks", [30, 80], 40],
    ["exactly 40,000,000 pixels are drawn", 8000, 5000, "solid", [30, 9], 9],
  ] as const)("%s", async (_name, width, height, style, drawn, rows) => {
    const decoded = await decodeImageForBlocks(pictureFile({ width, height, rgba: [48, 128, 255, 255] }), 30, style, lookup("de"));
    expect(fakes.draws).toEqual([{ width: drawn[0], height: drawn[1], smoothing: true, quality: "high" }]);
    expect([decoded.pixels.width, decoded.pixels.height, decoded.targetHeight, decoded.originalWidth, decoded.originalHeight]).toEqual([
      ...drawn,
      rows,
      width,
      height,
    ]);
    const art = imageToBlocks(decoded.pixels, { style });
    expect([art.width, art.height]).toEqual([30, rows]);
  });

  it.each([
    ["a failed read", "readError", {}, "Fehler beim Lesen der Bilddatei", "Could not read the image file"],
    ["an undecodable picture", "badFormat", { broken: true }, "Bild konnte nicht geladen werden (ungültiges Format)", "Could not load the image (invalid format)"],
    ["a width of 0", "badSize", { width: 0 }, "Bildabmessungen sind ungültig", "The image size is invalid"],
    ["a height of 0", "badSize", { height: 0 }, "Bildabmessungen sind ungültig", "The image size is invalid"],
    [
      "8000 × 5001 pixels",
      "tooLarge",
      { width: 8000, height: 5001 },
      "Das Bild hat zu viele Pixel (mehr als 40 Megapixel)",
      "The picture has too many pixels (more than 40 megapixels)",
    ],
    ["no drawing surface", "noCanvas", {}, "Canvas 2D-Kontext nicht verfügbar", "Canvas 2D context not available"],
  ] as const)("%s fails in the page's language", async (_name, key, patch, german, english) => {
    for (const [language, text] of [["de", german], ["en", english]] as const) {
      if (key === "readError") fakes.failRead();
      if (key === "noCanvas") fakes.noCanvas();
      const failure = await decodeImageForBlocks(pictureFile({ width: 300, height: 100, ...patch }), 30, "blocks", lookup(language)).catch(
        (e: unknown) => e,
      );
      expect(failure).toBeInstanceOf(ImageDecodeError);
      expect([(failure as ImageDecodeError).key, (failure as Error).message]).toEqual([`imageImport.${key}`, text]);
    }
    // Refused before anything is drawn; the too-large picture never gets a surface at all.
    expect(fakes.draws).toEqual([]);
    if (key !== "noCanvas") expect(fakes.contexts()).toBe(0);
  });
});
