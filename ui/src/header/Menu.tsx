// One menu for the header's terminal and template menus and the bottom bar's "More" menu: a
// button and, while open, its list of entries. The owner keeps whether it is open, so that of
// several menus only one is open at a time.
import { useEffect, useLayoutEffect, useRef, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from "react";
import { flushSync } from "react-dom";
import "./header.css";

export type MenuEntry =
  | {
      kind: "item";
      key: string;
      label: ReactNode;
      onSelect: () => void;
      /** "menuitemradio" and "menuitemcheckbox" carry `checked`. */
      role?: "menuitem" | "menuitemradio" | "menuitemcheckbox";
      checked?: boolean;
      disabled?: boolean;
      title?: string;
      testId?: string;
    }
  | { kind: "separator"; key: string }
  | { kind: "label"; key: string; label: ReactNode };

export interface MenuProps {
  /** Element id of the list. */
  id: string;
  /** Element id of the button. */
  buttonId: string;
  /** Element id of the element holding button and list. */
  rootId?: string;
  buttonContent: ReactNode;
  buttonLabel?: string;
  buttonTitle?: string;
  buttonClassName?: string;
  /** Accessible name of the list. */
  menuLabel?: string;
  className?: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  entries: MenuEntry[];
}

/** Room kept between an open list and the window's edge, and the least height it is cut to. */
const EDGE_MARGIN = 8;
const MIN_LIST_HEIGHT = 96;

const ITEM_SELECTOR = "[role=menuitem], [role=menuitemradio], [role=menuitemcheckbox]";

function itemsOf(list: HTMLElement | null): HTMLElement[] {
  if (!list) return [];
  return Array.from(list.querySelectorAll<HTMLElement>(ITEM_SELECTOR)).filter(
    (item) => !(item as HTMLButtonElement).disabled,
  );
}

export function Menu(props: MenuProps) {
  const { open, onOpenChange, entries } = props;
  const rootRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  // The listeners below live as long as the menu is open; they read the latest callback.
  const changeRef = useRef(onOpenChange);
  changeRef.current = onOpenChange;

  // A list opened near a window edge (the bottom bar's opens upwards) is cut to the room left
  // there and scrolls, so that no entry lies outside the window where no click reaches it.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!open || !list) return;
    const rect = list.getBoundingClientRect();
    const over = Math.max(0, EDGE_MARGIN - rect.top) + Math.max(0, rect.bottom - (window.innerHeight - EDGE_MARGIN));
    if (over > 0) list.style.maxHeight = `${Math.max(MIN_LIST_HEIGHT, rect.height - over)}px`;
  }, [open]);

  useEffect(() => {
    if (!open) return;
    itemsOf(listRef.current)[0]?.focus();
    const onPress = (event: MouseEvent) => {
      // The button's own click toggles the menu; a press on it is not "outside".
      if (event.target instanceof Node && rootRef.current?.contains(event.target)) return;
      changeRef.current(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // Caught first, so a dialog or the page's own keys do not act on the same press.
      event.preventDefault();
      event.stopImmediatePropagation();
      changeRef.current(false);
      // Back by a key: the ring shows where the focus went, also where the browser would not
      // draw one for a focus the page moved.
      const button = buttonRef.current;
      if (button) {
        button.dataset.keyFocus = "";
        button.addEventListener("blur", () => delete button.dataset.keyFocus, { once: true });
        button.focus();
      }
    };
    document.addEventListener("mousedown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open]);

  const onListKey = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    const items = itemsOf(listRef.current);
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLElement);
    let next: number;
    if (event.key === "ArrowDown") next = at < 0 ? 0 : (at + 1) % items.length;
    else if (event.key === "ArrowUp") next = at < 0 ? items.length - 1 : (at - 1 + items.length) % items.length;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = items.length - 1;
    else return;
    event.preventDefault();
    items[next].focus();
  };

  return (
    <div id={props.rootId} ref={rootRef} className={`zw-menu ${props.className ?? ""}`}>
      <button
        ref={buttonRef}
        type="button"
        id={props.buttonId}
        className={props.buttonClassName}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? props.id : undefined}
        aria-label={props.buttonLabel}
        title={props.buttonTitle}
        onClick={() => onOpenChange(!open)}
      >
        {props.buttonContent}
      </button>
      {open ? (
        <div
          id={props.id}
          ref={listRef}
          role="menu"
          aria-label={props.menuLabel}
          className="zw-menu-list"
          onKeyDown={onListKey}
        >
          {entries.map((entry) =>
            entry.kind === "separator" ? (
              <div key={entry.key} role="separator" className="zw-menu-separator" />
            ) : entry.kind === "label" ? (
              <div key={entry.key} role="presentation" className="zw-menu-label">
                {entry.label}
              </div>
            ) : (
              <button
                key={entry.key}
                type="button"
                role={entry.role ?? "menuitem"}
                aria-checked={entry.role && entry.role !== "menuitem" ? entry.checked === true : undefined}
                disabled={entry.disabled}
                title={entry.title}
                data-testid={entry.testId}
                tabIndex={-1}
                className="zw-menu-item"
                onClick={() => {
                  // The menu is closed (and its listeners gone) before the entry's action runs.
                  flushSync(() => onOpenChange(false));
                  entry.onSelect();
                }}
              >
                {entry.label}
              </button>
            ),
          )}
        </div>
      ) : null}
    </div>
  );
}
