// Clickable zones of the stage: each opens its inspector and is reachable by keyboard.
import type { CSSProperties, KeyboardEvent, MouseEvent } from "react";

export const ZONE_LABEL_KEYS: Record<string, string> = {
  background: "zones.background",
  "font-cursor": "zones.fontCursor",
  logo: "zones.logo",
  sysinfo: "zones.sysinfo",
  prompt: "zones.prompt",
};

export const ACTIVE_OUTLINE: CSSProperties = { outline: "2px solid var(--zw-accent, #d97736)", outlineOffset: "2px" };

export interface ZoneContext {
  activeZone: string | null;
  select: (zone: string) => void;
  label: (zone: string) => string;
}

/** Props of a focusable zone element that acts as a button named by its zone. */
export function zoneProps(ctx: ZoneContext, zone: string) {
  return {
    "data-zone": zone,
    role: "button",
    tabIndex: 0,
    "aria-label": ctx.label(zone),
    onClick: (e: MouseEvent) => {
      e.stopPropagation();
      ctx.select(zone);
    },
    onKeyDown: (e: KeyboardEvent) => {
      if ((e.key !== "Enter" && e.key !== " ") || e.target !== e.currentTarget) return;
      e.preventDefault();
      e.stopPropagation();
      ctx.select(zone);
    },
  };
}

export const outlineIf = (active: boolean): CSSProperties => (active ? ACTIVE_OUTLINE : {});
