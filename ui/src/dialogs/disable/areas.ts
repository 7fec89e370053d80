// The areas the program can be taken out of, and how a disable preview reads.
import { isObject } from "../../design/values";
import type { TextLookup } from "../../i18n";
import type { CatalogueTerminal } from "../../shell/rules";

export interface DisableArea {
  id: string;
  label: string;
}

export function disableAreas(terminals: CatalogueTerminal[], t: TextLookup): DisableArea[] {
  return [
    { id: "sysinfo", label: t("disableArea.areaSysinfo") },
    { id: "prompt", label: t("disableArea.areaPrompt") },
    ...terminals
      .filter((terminal) => terminal.installed)
      .map((terminal) => ({ id: `terminal:${terminal.id}`, label: t("disableArea.areaTerminal", { name: terminal.name }) })),
  ];
}

/** The chosen terminal's area when it is offered, else system info. */
export function startArea(areas: DisableArea[], terminalId: string): string {
  const own = `terminal:${terminalId}`;
  return areas.some((area) => area.id === own) ? own : "sysinfo";
}

export interface DisablePreview {
  notice: string | null;
  hasChanges: boolean;
  affectedPaths: string[];
  diffLines: string[];
}

const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

export function readDisablePreview(reply: unknown): DisablePreview {
  const r = isObject(reply) ? reply : {};
  return {
    notice: typeof r.notice === "string" && r.notice !== "" ? r.notice : null,
    hasChanges: r.has_changes === true,
    affectedPaths: texts(r.affected_paths),
    diffLines: texts(r.diff_lines),
  };
}

/** A diff line's mark by its first character. */
export function diffLineKind(line: string): "added" | "removed" | "hunk" | "context" {
  if (line.startsWith("+")) return "added";
  if (line.startsWith("-")) return "removed";
  if (line.startsWith("@")) return "hunk";
  return "context";
}

export function changedFileCount(reply: unknown): number {
  return isObject(reply) && Array.isArray(reply.changed_files) ? reply.changed_files.length : 0;
}
