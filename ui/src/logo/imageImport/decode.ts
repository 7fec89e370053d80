// Decoding a picture file with the page's own drawing surface, scaled down to the few pixels the
// conversion needs; the picture is never converted at its own size.
import type { TextLookup } from "../../i18n";
import { blockPixelHeight, MAX_PICTURE_PIXELS, type BlockStyle, type PixelBuffer } from "./blocks";

export interface DecodedImage {
  pixels: PixelBuffer;
  /** Text rows: the pixel height, or half of it for half blocks. */
  targetHeight: number;
  originalWidth: number;
  originalHeight: number;
}

export type DecodeFailureKey =
  | "imageImport.readError"
  | "imageImport.badFormat"
  | "imageImport.badSize"
  | "imageImport.tooLarge"
  | "imageImport.noCanvas";

/** A refused or failed decode; the message is already in the page's language. */
export class ImageDecodeError extends Error {
  constructor(
    readonly key: DecodeFailureKey,
    message: string,
  ) {
    super(message);
    this.name = "ImageDecodeError";
  }
}

function readDataUrl(file: Blob): Promise<string> {
  return new Promise((done, fail) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? done(reader.result) : fail(new Error("no data URL")));
    reader.onerror = () => fail(reader.error ?? new Error("read failed"));
    reader.onabort = () => fail(new Error("read aborted"));
    reader.readAsDataURL(file);
  });
}

function loadPicture(url: string): Promise<HTMLImageElement> {
  return new Promise((done, fail) => {
    const picture = new Image();
    picture.onload = () => done(picture);
    picture.onerror = () => fail(new Error("undecodable"));
    picture.src = url;
  });
}

/** The picture scaled to `columns` × `blockPixelHeight` pixels, or a failure in the page's language. */
export async function decodeImageForBlocks(
  file: Blob,
  columns: number,
  style: BlockStyle,
  t: TextLookup,
): Promise<DecodedImage> {
  const refuse = (key: DecodeFailureKey) => new ImageDecodeError(key, t(key));
  let url: string;
  try {
    url = await readDataUrl(file);
  } catch {
    throw refuse("imageImport.readError");
  }
  let picture: HTMLImageElement;
  try {
    picture = await loadPicture(url);
  } catch {
    throw refuse("imageImport.badFormat");
  }
  const originalWidth = picture.naturalWidth;
  const originalHeight = picture.naturalHeight;
  if (!(originalWidth > 0) || !(originalHeight > 0)) throw refuse("imageImport.badSize");
  // Refused from the header's size alone: drawing would decode every pixel.
  if (originalWidth * originalHeight > MAX_PICTURE_PIXELS) throw refuse("imageImport.tooLarge");

  const height = blockPixelHeight(originalWidth, originalHeight, columns, style);
  const canvas = document.createElement("canvas");
  canvas.width = columns;
  canvas.height = height;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw refuse("imageImport.noCanvas");
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  context.clearRect(0, 0, columns, height);
  context.drawImage(picture, 0, 0, columns, height);
  const read = context.getImageData(0, 0, columns, height);
  return {
    pixels: { width: read.width, height: read.height, data: read.data },
    targetHeight: style === "halfblocks" ? height / 2 : height,
    originalWidth,
    originalHeight,
  };
}
