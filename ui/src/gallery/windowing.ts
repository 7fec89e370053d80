import { useLayoutEffect, useRef, useState, type RefObject } from "react";

/** Below this many items a list is drawn whole: windowing only pays for long lists. */
export const WINDOW_FROM = 60;

export type RowWindow = { first: number; last: number };

/**
 * The rows of a list that stand in the visible band, plus `overscan` rows on either side.
 * `top` is where the list starts relative to the top of the visible band (negative once it
 * has scrolled up), `viewport` the band's height; `last` is exclusive.
 */
export function visibleRows(top: number, viewport: number, rowHeight: number, rows: number, overscan: number): RowWindow {
  if (rows <= 0) return { first: 0, last: 0 };
  const height = Math.max(1, rowHeight);
  const from = Math.floor(-top / height) - overscan;
  const to = Math.ceil((viewport - top) / height) + overscan;
  const first = Math.min(rows, Math.max(0, from));
  return { first, last: Math.max(first, Math.min(rows, to)) };
}

/** How many columns of at least `minWidth` (with `gap` between them) fit into `width`. */
export function columnsIn(width: number, minWidth: number, gap: number): number {
  return Math.max(1, Math.floor((width + gap) / (minWidth + gap)));
}

type Layout = { columns: number; rowHeight: number; window: RowWindow };

/**
 * Windowing for a grid of `count` items in auto-filled columns: which items to draw, and the
 * space the rows before and after them take. The grid's first drawn item sets the row height.
 * Every scroll of any ancestor (captured at the document) and every resize recomputes it.
 */
export function useGridWindow(
  count: number,
  options: { minWidth: number; gap: number; estimate: number; overscan?: number },
): { ref: RefObject<HTMLDivElement | null>; first: number; last: number; before: number; after: number } {
  const ref = useRef<HTMLDivElement | null>(null);
  const whole = count < WINDOW_FROM;
  const overscan = options.overscan ?? 2;
  // Nothing drawn until the first measuring, which comes before the first frame: cards drawn on
  // a guess would only be laid out to be taken away again, the whole page's layout with them.
  const [layout, setLayout] = useState<Layout>({ columns: 1, rowHeight: options.estimate, window: { first: 0, last: 0 } });
  // Once rows are drawn the row height is measured on them.
  const drawn = layout.window.last > layout.window.first;

  useLayoutEffect(() => {
    if (whole) return;
    const measure = () => {
      const grid = ref.current;
      if (!grid) return;
      const rect = grid.getBoundingClientRect();
      const columns = columnsIn(grid.clientWidth || rect.width, options.minWidth, options.gap);
      const item = grid.querySelector<HTMLElement>("[data-window-item]");
      const rowHeight = item && item.offsetHeight > 0 ? item.offsetHeight + options.gap : options.estimate;
      const rows = Math.ceil(count / columns);
      const window = visibleRows(rect.top, globalThis.innerHeight || 0, rowHeight, rows, overscan);
      setLayout((old) =>
        old.columns === columns && old.rowHeight === rowHeight && old.window.first === window.first && old.window.last === window.last
          ? old
          : { columns, rowHeight, window },
      );
    };
    measure();
    document.addEventListener("scroll", measure, { capture: true, passive: true });
    globalThis.addEventListener("resize", measure);
    return () => {
      document.removeEventListener("scroll", measure, { capture: true });
      globalThis.removeEventListener("resize", measure);
    };
  }, [whole, count, options.minWidth, options.gap, options.estimate, overscan, layout.rowHeight, drawn]);

  if (whole) return { ref, first: 0, last: count, before: 0, after: 0 };
  const { columns, rowHeight, window } = layout;
  const rows = Math.ceil(count / columns);
  const firstRow = Math.min(window.first, rows);
  const lastRow = Math.min(Math.max(window.last, firstRow), rows);
  return {
    ref,
    first: firstRow * columns,
    last: Math.min(count, lastRow * columns),
    before: firstRow * rowHeight,
    after: (rows - lastRow) * rowHeight,
  };
}
