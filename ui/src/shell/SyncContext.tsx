import { createContext, useContext } from "react";
import type { SyncZones } from "./rules";

export interface SyncContextValue {
  zones: SyncZones;
  appliedThisSession: boolean;
  adoptZone: (zone: string) => void;
  acceptedOverwrite: string[];
  acceptOverwrite: (zone: string) => void;
}

/** The zones' sync state; null while none is known. */
export const SyncContext = createContext<SyncContextValue | null>(null);

export function useSync(): SyncContextValue | null {
  return useContext(SyncContext);
}
