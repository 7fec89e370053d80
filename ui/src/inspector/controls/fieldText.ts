import { useState, type KeyboardEvent } from "react";

/** The text a field shows: its own while typing, put back to `value` whenever `value` changes. */
export function useFieldText(value: string): [string, (text: string) => void] {
  const [text, setText] = useState(value);
  const [seen, setSeen] = useState(value);
  if (seen !== value) {
    setSeen(value);
    setText(value);
  }
  return [text, setText];
}

/**
 * Enter commits, Escape reverts; Escape goes no further, so the inspector around the field stays
 * open.
 */
export function commitKeys(
  event: KeyboardEvent<HTMLInputElement>,
  commit: () => void,
  revert: () => void,
  preventEnter = false,
): void {
  if (event.key === "Enter") {
    if (preventEnter) event.preventDefault();
    commit();
  } else if (event.key === "Escape") {
    event.preventDefault();
    event.stopPropagation();
    revert();
  }
}
