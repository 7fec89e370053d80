// The prompt line of the stage: which segments show, their texts and their pill shapes.
import { readableTextColor } from "../color";
import type { CSSProperties } from "react";
import { SEGMENT_SAMPLES, segmentValue, type MachineValues, type WorkingDesign } from "../design";
import type { StarshipModuleInfo } from "./moduleInfo";

/** The design's segments plus the protected modules it lacks, in prompt order. */
export function shownSegments(design: WorkingDesign): string[] {
  const shown = [...design.segments];
  for (const module of design.protectedModules) {
    if (module === "character" || shown.includes(module)) continue;
    const at = design.promptOrder.indexOf(module);
    if (at < 0) {
      shown.push(module);
      continue;
    }
    let after = -1;
    for (let i = at - 1; i >= 0 && after < 0; i--) after = shown.indexOf(design.promptOrder[i]);
    shown.splice(after + 1, 0, module);
  }
  const always = (module: string) =>
    design.promptRules.some((r) => r.module === module && r.show === "always");
  const hidden = (s: string) =>
    ((s === "user" || s === "username") && !always(s)) || ((s === "host" || s === "hostname") && !always(s));
  return shown.filter((s) => !hidden(s));
}

/** Every directory but the last cut to its first letter. */
export function shortenDir(path: string): string {
  const parts = path.split("/");
  return parts
    .map((p, i) => (i === parts.length - 1 || p === "" || p === "~" ? p : [...p][0]))
    .join("/");
}

export interface Pill {
  id: string;
  icon: string;
  text: string;
  color: string;
  /** Sample segments are zones of their own; other modules belong to the prompt zone. */
  sample: boolean;
}

export function promptPills(design: WorkingDesign, modules: StarshipModuleInfo[], machine: MachineValues | null): Pill[] {
  const pills: Pill[] = [];
  for (const id of shownSegments(design)) {
    const sample = Object.prototype.hasOwnProperty.call(SEGMENT_SAMPLES, id) ? SEGMENT_SAMPLES[id] : null;
    const module = modules.find((m) => m.id === id);
    if (!sample && !module) continue;
    const icon = design.segmentSymbols[id] ?? (sample ? "" : module!.icon);
    let text = (machine ? segmentValue(machine, id) : null) ?? (sample ? sample.text : module!.text);
    if (id === "dir" && design.shortDir) text = shortenDir(text);
    pills.push({ id, icon, text, color: design.segColors[id] ?? design.accent, sample: sample !== null });
  }
  return pills;
}

const ARROW = "polygon(0 0, calc(100% - 7px) 0, 100% 50%, calc(100% - 7px) 100%, 0 100%)";
const NOTCHED_ARROW = "polygon(0 0, calc(100% - 7px) 0, 100% 50%, calc(100% - 7px) 100%, 0 100%, 7px 50%)";
const SLANT = "polygon(7px 0, 100% 0, calc(100% - 7px) 100%, 0 100%)";

/** The pill's look by the prompt separator; `first` is the line's first pill. */
export function pillStyle(design: WorkingDesign, pill: Pill, first: boolean): CSSProperties {
  const c = pill.color;
  const onColor = { background: c, color: readableTextColor(c) };
  switch (design.separator) {
    case "rounded":
      return { ...onColor, fontWeight: "bold", borderRadius: "999px", padding: "3px 12px" };
    case "powerline_arrow":
      return {
        ...onColor,
        padding: first ? "3px 14px 3px 10px" : "3px 14px 3px 13px",
        clipPath: first ? ARROW : NOTCHED_ARROW,
        marginLeft: first ? undefined : "-7px",
      };
    case "powerline_arrow_spaced":
      return { ...onColor, padding: "3px 14px", clipPath: NOTCHED_ARROW };
    case "slant":
      return { ...onColor, padding: "3px 14px", clipPath: SLANT, marginLeft: first ? undefined : "-7px" };
    case "slant_spaced":
      return { ...onColor, padding: "3px 14px", clipPath: SLANT };
    default: {
      const background = design.segBackgrounds[pill.id];
      const same = background !== undefined && background.toLowerCase() === c.toLowerCase();
      return { background: background ?? undefined, color: same ? design.fg : c, padding: "2px 4px" };
    }
  }
}

/** Arrow and slant lines join their pills without a gap. */
export const joinedPills = (separator: string) => separator === "powerline_arrow" || separator === "slant";
