import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { drawFirstScreen, FIRST_SCREEN_WAIT_MS } from "./firstScreen";

describe("drawFirstScreen", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const settle = (how: "resolve" | "reject") => {
    let end!: () => void;
    const start = new Promise<void>((resolve, reject) => (end = how === "resolve" ? resolve : () => reject(new Error("x"))));
    return { start, end };
  };

  it.each(["resolve", "reject"] as const)("draws once the start-up has settled (%s), and only once", async (how) => {
    const draw = vi.fn();
    const { start, end } = settle(how);
    drawFirstScreen(start, draw);
    await vi.advanceTimersByTimeAsync(200);
    expect(draw).not.toHaveBeenCalled();
    end();
    await vi.advanceTimersByTimeAsync(0);
    expect(draw).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(FIRST_SCREEN_WAIT_MS);
    expect(draw).toHaveBeenCalledTimes(1);
  });

  it("draws after the longest wait when the start-up hangs, and not again when it ends", async () => {
    const draw = vi.fn();
    const { start, end } = settle("resolve");
    drawFirstScreen(start, draw);
    await vi.advanceTimersByTimeAsync(FIRST_SCREEN_WAIT_MS - 1);
    expect(draw).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(draw).toHaveBeenCalledTimes(1);
    end();
    await vi.advanceTimersByTimeAsync(0);
    expect(draw).toHaveBeenCalledTimes(1);
  });
});
