import { describe, expect, it } from "vitest";
import { MIN_SCALE, MIN_WIDTH_SCALE, fitScale } from "./fit";

describe("fitting the preview into its frame", () => {
  it.each([
    // content, room, factor
    [[600, 400], [1200, 800], 1],
    [[800, 400], [400, 800], 0.5],
    [[600, 600], [600, 450], 0.75],
    // Too wide: the width fits, below the height's least factor, so nothing is cut on the right.
    [[1000, 300], [333, 800], 0.333],
    // Too tall: down to the least factor, then the frame scrolls down; the width still fits.
    [[600, 1800], [374, 500], MIN_SCALE],
    [[800, 1800], [374, 500], 0.467],
    [[900, 900], [100, 100], MIN_WIDTH_SCALE],
    [[0, 0], [500, 500], 1],
    [[500, 500], [0, 300], 1],
  ])("content %j in room %j is drawn at %d", ([w, h], [rw, rh], factor) => {
    expect(fitScale(w, h, rw, rh)).toBe(factor);
  });

  it("never rounds up past the room", () => {
    const scale = fitScale(700, 300, 500, 800);
    expect(700 * scale).toBeLessThanOrEqual(500);
    expect(scale).toBeCloseTo(500 / 700, 2);
  });
});
