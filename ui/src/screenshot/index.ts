export { screenshotModel, validColor, type ScreenshotInput, type ScreenshotModel, type TextPart } from "./model";
export { drawScreenshot, screenshotLayout, ScreenshotUnavailableError, type ScreenshotLayout } from "./draw";
export { saveScreenshot, screenshotFileName, type SavedScreenshot } from "./save";
