import { useEffect, useRef, useState } from "react";

/**
 * Whether the message with this id is still shown: each new id gets its full time, and the
 * time of an id that was replaced never runs out for the newer one.
 */
export function useTimedMessage(id: number | undefined, ms: number, onTimeout: (id: number) => void): boolean {
  const [ranOut, setRanOut] = useState<number | null>(null);
  // The latest callback, without restarting the timer when the caller hands a new one.
  const latest = useRef(onTimeout);
  latest.current = onTimeout;

  useEffect(() => {
    if (id === undefined) return;
    const timer = setTimeout(() => {
      setRanOut(id);
      latest.current(id);
    }, ms);
    return () => clearTimeout(timer);
  }, [id, ms]);

  return id !== undefined && id !== ranOut;
}
