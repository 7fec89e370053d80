// What the zone inspectors share: the save queue, the reads made once at opening, and the frame.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { zoneChanged, type ZoneId } from "../design";
import type { UnsupportedEntry } from "../inspector/capabilities";
import { InspectorFrame } from "../inspector/InspectorFrame";
import { ownZoneStatus } from "../inspector/status";
import type { ZoneInspectorProps } from "../workbench/zoneInspectorProps";
import { createSaveQueue } from "./saveQueue";

// One queue per zone: each save operation starts only after the one before has finished, so the
// backend sees a control's values in the order they were made and the draft ends on the last.

export type Operation = () => Promise<void>;

/** Runs operations one after another; a failure goes to `onError` and ends only that operation. */
export function serialQueue(onError: (error: unknown) => void): (op: Operation) => Promise<void> {
  const queue = createSaveQueue();
  return (op) => queue(op).catch(onError);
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

/** A list read once when the zone opens (while `wanted`); a failure leaves it empty. */
export function useOpeningRead<T>(read: () => Promise<unknown>, parse: (reply: unknown) => T[], wanted = true): T[] {
  const [items, setItems] = useState<T[]>([]);
  const once = useRef({ read, parse });
  useEffect(() => {
    if (!wanted) return;
    let gone = false;
    once.current.read().then(
      (reply) => {
        if (!gone) setItems(once.current.parse(reply));
      },
      () => {},
    );
    return () => {
      gone = true;
    };
  }, [wanted]);
  return items;
}

export interface ZoneFrameProps {
  zone: ZoneInspectorProps;
  compare: ZoneId;
  texts: string;
  t: (key: string) => string;
  onReset: () => void;
  advanced: ReactNode;
  advancedCount: number;
  unsupported: readonly UnsupportedEntry[];
  children: ReactNode;
}

/** The inspector frame of a zone: its texts, its own status, and the reset while it differs from a baseline. */
export function ZoneFrame(props: ZoneFrameProps) {
  const { zone, t } = props;
  const dirty = zoneChanged(props.compare, zone.design, zone.baseline);
  return (
    <InspectorFrame
      zoneId={zone.zoneId}
      title={t(`${props.texts}.title`)}
      helpText={t(`${props.texts}.help`)}
      terminalName={zone.terminalName}
      status={ownZoneStatus(dirty, zone.appliedThisSession)}
      canReset={dirty && zone.baseline !== null}
      onReset={props.onReset}
      onClose={zone.onClose}
      advanced={props.advanced}
      advancedCount={props.advancedCount}
      unsupported={props.unsupported}
      forceAdvancedOpen={zone.forceAdvancedOpen}
    >
      {props.children}
    </InspectorFrame>
  );
}
