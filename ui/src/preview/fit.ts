import { useLayoutEffect, useState, type RefObject } from "react";

/** A tall preview is not shrunk below this for its height; its frame scrolls down instead. */
export const MIN_SCALE = 0.5;
/** Nor below this for its width, where a window too narrow for it scrolls sideways after all. */
export const MIN_WIDTH_SCALE = 0.3;

/**
 * The factor that fits a box of `width` × `height` into the room given, never above 1: the
 * height down to `MIN_SCALE` (a tall one then scrolls down), the width down to
 * `MIN_WIDTH_SCALE`, so that no line of the terminal is cut on the right.
 */
export function fitScale(width: number, height: number, roomWidth: number, roomHeight: number): number {
  if (width <= 0 || height <= 0 || roomWidth <= 0 || roomHeight <= 0) return 1;
  const byHeight = Math.max(MIN_SCALE, Math.min(1, roomHeight / height));
  const scale = Math.min(byHeight, roomWidth / width);
  return Math.max(MIN_WIDTH_SCALE, Math.floor(scale * 1000) / 1000);
}

/** The content's factor and the room it takes once scaled. */
export interface Fit {
  scale: number;
  width: number;
  height: number;
}

/**
 * Fits the content into its frame: the content keeps its own layout size (a transform does not
 * change it), so watching both boxes cannot feed back into itself. None until measured.
 */
export function useFitScale(frame: RefObject<HTMLElement | null>, content: RefObject<HTMLElement | null>): Fit | null {
  const [fit, setFit] = useState<Fit | null>(null);
  useLayoutEffect(() => {
    const outer = frame.current;
    const inner = content.current;
    if (!outer || !inner || typeof ResizeObserver === "undefined") return;
    const measure = () => {
      const style = getComputedStyle(outer);
      const roomWidth = outer.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const roomHeight = outer.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      const scale = fitScale(inner.offsetWidth, inner.offsetHeight, roomWidth, roomHeight);
      const next = { scale, width: Math.ceil(inner.offsetWidth * scale), height: Math.ceil(inner.offsetHeight * scale) };
      setFit((old) => (old && old.scale === next.scale && old.width === next.width && old.height === next.height ? old : next));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(outer);
    observer.observe(inner);
    return () => observer.disconnect();
  }, [frame, content]);
  return fit;
}
