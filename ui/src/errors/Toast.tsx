import { useEffect, useRef, useState, type CSSProperties } from "react";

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
  const id = message?.id;
  const [expiredId, setExpiredId] = useState<number | null>(null);
  // The latest callback, without restarting the timer when the caller hands a new one.
  const expireRef = useRef(onExpire);
  expireRef.current = onExpire;

  useEffect(() => {
    if (id === undefined) return;
    // A newer message clears this timer, so the older one's time never removes it.
    const timer = setTimeout(() => {
      setExpiredId(id);
      expireRef.current(id);
    }, TOAST_MS);
    return () => clearTimeout(timer);
  }, [id]);

  const shown = message && message.id !== expiredId ? message.text : "";
  return (
    <div id="toast" role="status" aria-live="polite" className={shown ? "zw-toast" : "zw-toast empty"} style={PLACE}>
      {shown}
    </div>
  );
}
