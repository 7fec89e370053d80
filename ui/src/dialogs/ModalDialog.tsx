// The one frame every dialog opens in: a card over a dimmed backdrop, placed at the end of the
// document. Open frames share one page-wide stack so that Escape reaches only the topmost one,
// and each keeps Tab inside its card and gives the focus back when it closes.
import { useId, useLayoutEffect, useRef, type KeyboardEvent as ReactKeyboardEvent, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { useLanguage } from "../i18n";

export interface ModalDialogProps {
  open: boolean;
  /** Names the dialog for assistive technology and heads its card. */
  title: string;
  onClose: () => void;
  children?: ReactNode;
  /** Test id of the card. */
  testId?: string;
  /** Extra class of the card, e.g. for a wide dialog. */
  className?: string;
  /** Widest the card may get, in pixels; it never gets wider than the window minus 32 px. */
  maxWidth?: number;
  /** Takes the focus when the dialog opens instead of the first focusable element. */
  initialFocus?: RefObject<HTMLElement | null>;
}

const DEFAULT_MAX_WIDTH = 680;

// Newest last; only the last token's dialog answers Escape.
const openDialogs: symbol[] = [];

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "textarea:not([disabled])",
  "input:not([disabled])",
  "select:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(", ");

function visibleWithin(element: HTMLElement, card: HTMLElement): boolean {
  if (element.closest("[hidden]")) return false;
  for (let node: HTMLElement | null = element; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.display === "none" || style.visibility === "hidden" || style.visibility === "collapse") return false;
    if (node === card) break;
  }
  return true;
}

/** The card's focusable, visible elements in document order. */
export function focusableIn(card: HTMLElement): HTMLElement[] {
  return Array.from(card.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => visibleWithin(el, card));
}

export function ModalDialog(props: ModalDialogProps) {
  const { t } = useLanguage();
  const titleId = useId();
  const cardRef = useRef<HTMLDivElement>(null);
  // Escape calls the close action of the latest render, not the one the dialog opened with.
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;
  const initialFocus = useRef(props.initialFocus);
  initialFocus.current = props.initialFocus;
  const { open } = props;

  // Layout effect: the token and the focus are in place before any effect of the content runs.
  useLayoutEffect(() => {
    if (!open) return;
    const token = Symbol("dialog");
    openDialogs.push(token);
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const card = cardRef.current;
    if (card) {
      const target = initialFocus.current?.current ?? focusableIn(card)[0] ?? card;
      target.focus();
    }
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || openDialogs[openDialogs.length - 1] !== token) return;
      event.preventDefault();
      onClose.current();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      const at = openDialogs.indexOf(token);
      if (at >= 0) openDialogs.splice(at, 1);
      if (opener?.isConnected) opener.focus();
    };
  }, [open]);

  if (!open) return null;

  const onCardKey = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Tab") return;
    const card = cardRef.current;
    // A dialog opened from this one's content sends its keys up the component tree as well.
    if (!card || !(event.target instanceof Node) || !card.contains(event.target)) return;
    const items = focusableIn(card);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || active === card)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  const maxWidth = props.maxWidth ?? DEFAULT_MAX_WIDTH;
  return createPortal(
    <div
      className="zw-modal-backdrop"
      onMouseDown={(event) => {
        // Only a press that starts on the backdrop itself: a drag out of the card keeps it open.
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <div
        ref={cardRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className={props.className ? `zw-modal ${props.className}` : "zw-modal"}
        data-testid={props.testId}
        style={{
          maxWidth: `min(${maxWidth}px, calc(100vw - 32px))`,
          maxHeight: "calc(100vh - 48px)",
        }}
        onKeyDown={onCardKey}
      >
        <div className="zw-modal-head">
          <h2 id={titleId} className="zw-modal-title">
            {props.title}
          </h2>
          <button type="button" className="zw-modal-close" aria-label={t("dialog.close")} onClick={() => props.onClose()}>
            ✕
          </button>
        </div>
        <div className="zw-modal-body">{props.children}</div>
      </div>
    </div>,
    document.body,
  );
}
