import type { CSSProperties } from "react";
import { useLanguage } from "../i18n";
import { useTimedMessage } from "./timedMessage";

/** How long a failure stays on screen unless it is closed. */
export const ERROR_TOAST_MS = 8_000;

export interface ErrorToastProps {
  /** A new id shows the text again for its full time, even when the text is the same. */
  message: { id: number; text: string } | null;
  /** The user closed the message or its time ran out. */
  onClose: () => void;
}

const PLACE: CSSProperties = {
  position: "fixed",
  bottom: "72px",
  left: "50%",
  transform: "translateX(-50%)",
  zIndex: 1000,
};

export function ErrorToast(props: ErrorToastProps) {
  const { t } = useLanguage();
  const { message, onClose } = props;
  const shown = useTimedMessage(message?.id, ERROR_TOAST_MS, () => onClose());

  if (!message || !shown) return null;
  return (
    <div role="alert" className="zw-error-toast" style={PLACE}>
      <span className="zw-error-toast-text">{message.text}</span>
      <button type="button" aria-label={t("dialog.closeError")} title={t("dialog.closeError")} onClick={onClose}>
        ×
      </button>
    </div>
  );
}
