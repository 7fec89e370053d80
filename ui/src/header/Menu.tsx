// One menu for the header's terminal and template menus and the bottom bar's "More" menu: a
// button and, while open, its list of entries.
import type { ReactNode } from "react";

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

export function Menu(props: MenuProps) {
  const { open, onOpenChange, entries } = props;
  return (
    <div className={`zw-menu ${props.className ?? ""}`}>
      <button
        type="button"
        id={props.buttonId}
        className={props.buttonClassName}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={props.buttonLabel}
        title={props.buttonTitle}
        onClick={() => onOpenChange(!open)}
      >
        {props.buttonContent}
      </button>
      {open ? (
        <div id={props.id} role="menu" aria-label={props.menuLabel} className="zw-menu-list">
          {entries.map((entry) =>
            entry.kind === "separator" ? (
              <div key={entry.key} role="separator" className="zw-menu-separator" />
            ) : entry.kind === "label" ? (
              <div key={entry.key} className="zw-menu-label">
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
                className="zw-menu-item"
                onClick={() => {
                  // The menu closes before the entry's action runs.
                  onOpenChange(false);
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
