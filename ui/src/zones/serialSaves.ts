// One queue per zone: each save operation starts only after the one before has finished, so the
// backend sees a control's values in the order they were made and the draft ends on the last.
import { useCallback, useRef } from "react";

export type Operation = () => Promise<void>;

/** Runs operations one after another; a failure goes to `onError` and ends only that operation. */
export function serialQueue(onError: (error: unknown) => void): (op: Operation) => Promise<void> {
  let tail: Promise<void> = Promise.resolve();
  return (op) => {
    tail = tail.then(op).catch(onError);
    return tail;
  };
}

export function useSerialSaves(onError: (error: unknown) => void): (op: Operation) => Promise<void> {
  const handler = useRef(onError);
  handler.current = onError;
  const queue = useRef<((op: Operation) => Promise<void>) | null>(null);
  if (!queue.current) queue.current = serialQueue((error) => handler.current(error));
  return useCallback((op: Operation) => queue.current!(op), []);
}

/** The feature's state and reason as the capability report gives them ("" where it names none). */
export function capabilityEntry(capabilities: Record<string, unknown>, feature: string): { status: string; reason: string } {
  const entry = capabilities[feature];
  if (typeof entry === "string") return { status: entry, reason: "" };
  if (entry && typeof entry === "object") {
    const { status, reason } = entry as { status?: unknown; reason?: unknown };
    return { status: typeof status === "string" ? status : "", reason: typeof reason === "string" ? reason : "" };
  }
  return { status: "", reason: "" };
}
