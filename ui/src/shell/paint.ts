/** Runs `done` after the frame that follows now has been drawn. */
export function afterNextPaint(done: () => void): void {
  if (typeof requestAnimationFrame !== "function") {
    setTimeout(done, 0);
    return;
  }
  requestAnimationFrame(() => requestAnimationFrame(() => done()));
}
