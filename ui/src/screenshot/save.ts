// The screenshot as a PNG file: through the program inside the desktop application, as a
// download in a plain browser.
import { WorkbenchApi, insideDesktopProgram } from "../bridge";
import { ScreenshotUnavailableError, drawScreenshot } from "./draw";
import { screenshotModel, type ScreenshotInput } from "./model";

/** The design name as a file name: letters and digits of any script, runs of the rest as "-". */
export function screenshotFileName(designName: string | null | undefined): string {
  const name = (designName || "zarnwick").trim();
  // A combining mark belongs to the letter it sits on (decomposed accents, Indic vowel signs).
  const slug = name
    .replace(/[^\p{L}\p{M}\p{Nd}]+/gu, "-")
    .replace(/^-+|-+$/g, "")
    .toLowerCase();
  return `${slug || "zarnwick"}-terminal.png`;
}

export interface SavedScreenshot {
  filename: string;
  /** The saved file's path; none for a download. */
  path: string | null;
}

function exportPng(canvas: HTMLCanvasElement): Promise<Blob> {
  const failed = () => new ScreenshotUnavailableError("png export failed");
  return new Promise((done, fail) => {
    try {
      canvas.toBlob((blob) => (blob ? done(blob) : fail(failed())), "image/png");
    } catch {
      fail(failed());
    }
  });
}

function readDataUrl(blob: Blob): Promise<string> {
  return new Promise((done, fail) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? done(reader.result) : fail(new Error("the PNG could not be read")));
    reader.onerror = () => fail(reader.error ?? new Error("the PNG could not be read"));
    reader.readAsDataURL(blob);
  });
}

function offerDownload(dataUrl: string, filename: string): void {
  const link = document.createElement("a");
  link.href = dataUrl;
  link.download = filename;
  link.style.display = "none";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
  }
}

export async function saveScreenshot(input: ScreenshotInput): Promise<SavedScreenshot> {
  const canvas = drawScreenshot(screenshotModel(input));
  const png = await exportPng(canvas);
  const filename = screenshotFileName(input.design.name);
  const dataUrl = await readDataUrl(png);
  if (!insideDesktopProgram()) {
    offerDownload(dataUrl, filename);
    return { filename, path: null };
  }
  const pngBase64 = dataUrl.slice(dataUrl.indexOf(",") + 1);
  const path = await WorkbenchApi.saveScreenshotPng(pngBase64, input.design.name ?? "");
  return { filename, path: typeof path === "string" && path !== "" ? path : null };
}
