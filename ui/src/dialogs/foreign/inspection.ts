// How a foreign package's inspection reads in the dialog.
import { isObject } from "../../design/values";

export interface ScriptNote {
  title: string;
  file: string;
}

export interface ForeignInspection {
  sourceName: string | null;
  valid: boolean;
  warnings: string[];
  scriptNotes: ScriptNote[];
}

const SHOWN = 4;

export function readInspection(reply: unknown): ForeignInspection {
  const r = isObject(reply) ? reply : {};
  const warnings = Array.isArray(r.warnings) ? r.warnings.filter((w): w is string => typeof w === "string") : [];
  const scriptNotes = Array.isArray(r.script_notes)
    ? r.script_notes.filter(isObject).map((n) => {
        const file = typeof n.file_path === "string" ? n.file_path : "";
        return { title: typeof n.title === "string" && n.title !== "" ? n.title : file, file };
      })
    : [];
  return {
    sourceName: typeof r.source_name === "string" && r.source_name !== "" ? r.source_name : null,
    valid: r.is_valid !== false,
    warnings,
    scriptNotes,
  };
}

/** The safety row: invalid, a warning count over warnings and script notes together, or safe. */
export function safetyState(i: ForeignInspection): { kind: "invalid" | "warning" | "safe"; count: number } {
  const count = i.warnings.length + i.scriptNotes.length;
  if (!i.valid) return { kind: "invalid", count };
  return { kind: count > 0 ? "warning" : "safe", count };
}

export const shownWarnings = (i: ForeignInspection) => i.warnings.slice(0, SHOWN);
export const shownScriptNotes = (i: ForeignInspection) => i.scriptNotes.slice(0, SHOWN);
