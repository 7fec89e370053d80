/**
 * The longest the first screen waits for the start-up calls. Their answers normally arrive within
 * a few hundred milliseconds; a backend that hangs still gets a page that can say so.
 */
export const FIRST_SCREEN_WAIT_MS = 1_500;

/**
 * Draws the first screen once `start` has settled, or after `waitMs` at the latest, and once only.
 * Drawn before the answers, the empty screen's layout and painting would hold up their handling
 * on the page's one thread, and the gallery would be painted twice.
 */
export function drawFirstScreen(start: Promise<unknown>, draw: () => void, waitMs = FIRST_SCREEN_WAIT_MS): void {
  let drawn = false;
  const once = () => {
    if (drawn) return;
    drawn = true;
    clearTimeout(timer);
    draw();
  };
  const timer = setTimeout(once, waitMs);
  start.then(once, once);
}
