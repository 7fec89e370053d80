import type { CSSProperties } from "react";
import { useTimedMessage } from "./timedMessage";

/** How long a toast text stays, counted from the moment it replaced the one before. */
export const TOAST_MS = 3_200;

export interface ToastMessage {
  id: number;
  text: string;
}

export interface ToastProps {
  message: ToastMessage | null;
  /** Called with the id of the message whose time ran out. */
  onExpire: (id: number) => void;
}

const PLACE: CSSProperties = {
  position: "fixed",
  top: "52px",
  left: "50%",
  transform: "translateX(-50%)",
  zIndex: 1000,
  pointerEvents: "none",
};

// The live region stays in the page, so a text put into it is announced.
export function Toast(props: ToastProps) {
  const { message, onExpire } = props;
  const current = useTimedMessage(message?.id, TOAST_MS, onExpire);
  const shown = message && current ? message.text : "";
  return (
    <div id="toast" role="status" aria-live="polite" className={shown ? "zw-toast" : "zw-toast empty"} style={PLACE}>
      {shown}
    </div>
  );
}
