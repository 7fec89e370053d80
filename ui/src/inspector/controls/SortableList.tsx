import "./controls.css";
import { useRef, useState, type DragEvent, type ReactNode } from "react";
import { useLanguage } from "../../i18n";
import { ToggleSwitch } from "./ToggleSwitch";
import { dropMark, dropSource, type DropMark } from "./rules";

export interface SortableItem {
  id: string;
  label: string;
  enabled: boolean;
  isSeparator?: boolean;
  /** Drawn in a separator row in place of its label. */
  extra?: ReactNode;
}

export interface SortableListProps {
  items: readonly SortableItem[];
  onToggle: (id: string, enabled: boolean) => void;
  onMove: (index: number, direction: -1 | 1) => void;
  onReorder?: (from: number, to: number) => void;
  onRemove?: (index: number) => void;
  ariaLabel: string;
}

const FIELD_SELECTOR = "input, textarea, select";

export function SortableList(props: SortableListProps) {
  const { t } = useLanguage();
  const { items, onToggle, onMove, onReorder, onRemove } = props;
  const canDrag = onReorder !== undefined && items.length >= 2;
  const source = useRef<number | null>(null);
  const [target, setTarget] = useState<{ index: number; mark: DropMark } | null>(null);

  const clear = () => {
    source.current = null;
    setTarget(null);
  };
  const dragStart = (event: DragEvent<HTMLLIElement>, index: number) => {
    // Selecting text in a row's own field must not start a move.
    if (event.target instanceof Element && event.target.closest(FIELD_SELECTOR)) {
      event.preventDefault();
      return;
    }
    source.current = index;
    event.dataTransfer.setData("text/plain", String(index));
    event.dataTransfer.effectAllowed = "move";
  };
  const dragOver = (event: DragEvent<HTMLLIElement>, index: number) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
    const mark = dropMark(source.current, index);
    setTarget((was) => (mark === null ? null : was?.index === index && was.mark === mark ? was : { index, mark }));
  };
  const drop = (event: DragEvent<HTMLLIElement>, index: number) => {
    event.preventDefault();
    const from = dropSource(source.current, event.dataTransfer.getData("text/plain"), index, items.length);
    clear();
    if (from !== null) onReorder?.(from, index);
  };

  return (
    <ul className="zw-sortable" aria-label={props.ariaLabel}>
      {items.map((item, index) => {
        const label = item.label;
        const mark = target?.index === index ? target.mark : undefined;
        const body = item.isSeparator ? (item.extra ?? `── ${label} ──`) : label;
        return (
          <li
            key={item.id}
            className={item.isSeparator ? "zw-sortable-row zw-sortable-separator" : "zw-sortable-row"}
            data-drop={mark}
            draggable={canDrag || undefined}
            onDragStart={canDrag ? (event) => dragStart(event, index) : undefined}
            onDragOver={canDrag ? (event) => dragOver(event, index) : undefined}
            onDrop={canDrag ? (event) => drop(event, index) : undefined}
            onDragEnd={canDrag ? clear : undefined}
          >
            {canDrag ? (
              <span className="zw-drag-handle" title={t("controls.dragToReorder", undefined, "Ziehen zum Sortieren")}>
                ⋮⋮
              </span>
            ) : null}
            {item.isSeparator && onRemove ? (
              <button
                type="button"
                className="zw-sortable-remove"
                aria-label={t("controls.removeItem", { label })}
                onClick={() => onRemove(index)}
              >
                ×
              </button>
            ) : (
              <ToggleSwitch
                checked={item.enabled}
                ariaLabel={t("controls.toggleItem", { label })}
                onChange={(enabled) => onToggle(item.id, enabled)}
              />
            )}
            <span className="zw-sortable-body">{body}</span>
            <button
              type="button"
              className="zw-sortable-move"
              aria-label={t("controls.moveUp", { label })}
              disabled={index === 0}
              onClick={() => onMove(index, -1)}
            >
              ▲
            </button>
            <button
              type="button"
              className="zw-sortable-move"
              aria-label={t("controls.moveDown", { label })}
              disabled={index === items.length - 1}
              onClick={() => onMove(index, 1)}
            >
              ▼
            </button>
          </li>
        );
      })}
    </ul>
  );
}
