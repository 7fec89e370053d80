// jsdom decodes no pictures and has no 2-d drawing surface: a picture "file" here is a small
// description (size, one RGBA colour, a failure), read back by a stand-in image element and drawn
// by a stand-in context that fills every pixel with the picture's colour.
import { vi } from "vitest";

export interface PictureSpec {
  width: number;
  height: number;
  rgba?: [number, number, number, number];
  /** The picture does not decode. */
  broken?: boolean;
  /** The load waits until `release(hold)`. */
  hold?: string;
}

export interface DrawCall {
  width: number;
  height: number;
  smoothing: boolean;
  quality: string;
}

export function pictureFile(spec: PictureSpec, name = "bild.png", type = "image/png"): File {
  return new File([JSON.stringify(spec)], name, { type });
}

function specOf(url: string): PictureSpec | null {
  try {
    return JSON.parse(atob(url.slice(url.indexOf(",") + 1))) as PictureSpec;
  } catch {
    return null;
  }
}

export interface FakePictures {
  draws: DrawCall[];
  contexts: () => number;
  release: (hold: string) => Promise<void>;
  /** The next contexts asked for are missing. */
  noCanvas: () => void;
  /** The next file read fails. */
  failRead: () => void;
  restore: () => void;
}

/** Puts the stand-ins in place of the image element and the canvas's context. */
export function installFakePictures(): FakePictures {
  const held = new Map<string, () => void>();
  const draws: DrawCall[] = [];
  let contexts = 0;
  let canvasMissing = false;

  class FakeImage {
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    naturalWidth = 0;
    naturalHeight = 0;
    spec: PictureSpec | null = null;
    set src(url: string) {
      const spec = specOf(url);
      const finish = () => {
        if (!spec || spec.broken) return this.onerror?.();
        this.spec = spec;
        this.naturalWidth = spec.width;
        this.naturalHeight = spec.height;
        this.onload?.();
      };
      if (spec?.hold) held.set(spec.hold, finish);
      else queueMicrotask(finish);
    }
  }

  const getContext = vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    contexts++;
    if (canvasMissing) return null;
    const canvas = this;
    let colour: number[] = [0, 0, 0, 0];
    const context = {
      imageSmoothingEnabled: false,
      imageSmoothingQuality: "low",
      clearRect: () => {},
      drawImage(picture: FakeImage, _x: number, _y: number, width: number, height: number) {
        draws.push({ width, height, smoothing: context.imageSmoothingEnabled, quality: context.imageSmoothingQuality });
        colour = picture.spec?.rgba ?? [255, 255, 255, 255];
      },
      getImageData(_x: number, _y: number, width: number, height: number) {
        const data = new Uint8ClampedArray(width * height * 4);
        for (let i = 0; i < data.length; i += 4) data.set(colour, i);
        return { width: Math.min(width, canvas.width), height: Math.min(height, canvas.height), data };
      },
    };
    return context as unknown as CanvasRenderingContext2D;
  } as typeof HTMLCanvasElement.prototype.getContext);
  vi.stubGlobal("Image", FakeImage);

  let readFails = false;
  const realRead = FileReader.prototype.readAsDataURL;
  const read = vi.spyOn(FileReader.prototype, "readAsDataURL").mockImplementation(function (this: FileReader, blob: Blob) {
    if (!readFails) return realRead.call(this, blob);
    readFails = false;
    queueMicrotask(() => this.onerror?.(new ProgressEvent("error") as ProgressEvent<FileReader>));
  });

  return {
    draws,
    contexts: () => contexts,
    release: async (hold) => {
      held.get(hold)?.();
      held.delete(hold);
    },
    noCanvas: () => {
      canvasMissing = true;
    },
    failRead: () => {
      readFails = true;
    },
    restore: () => {
      getContext.mockRestore();
      read.mockRestore();
      vi.unstubAllGlobals();
    },
  };
}
