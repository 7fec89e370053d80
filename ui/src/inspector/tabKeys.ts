import type { KeyboardEvent } from "react";

/**
 * Arrow keys (with wrap-around), Home and End move the focus among the tabs while one of them
 * has it; true when the focus moved, so the caller can keep the key from scrolling.
 */
export function moveTabFocus(event: KeyboardEvent, tabs: readonly HTMLElement[]): boolean {
  if (tabs.length < 2) return false;
  const at = tabs.indexOf(document.activeElement as HTMLElement);
  if (at < 0) return false;
  let next: number;
  if (event.key === "ArrowRight") next = (at + 1) % tabs.length;
  else if (event.key === "ArrowLeft") next = (at - 1 + tabs.length) % tabs.length;
  else if (event.key === "Home") next = 0;
  else if (event.key === "End") next = tabs.length - 1;
  else return false;
  event.preventDefault();
  tabs[next]!.focus();
  return true;
}

/** The tabs inside a tab list, in order. */
export const tabsIn = (list: HTMLElement | null) =>
  list ? Array.from(list.querySelectorAll<HTMLElement>("[role=tab]")) : [];
