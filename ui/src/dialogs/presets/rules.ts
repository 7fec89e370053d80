// What a preset reply gives the draft: prompt segments from a starship layout, modules from a
// fastfetch layout. Unknown modules are dropped; the draft knows only its own segments.
import { isObject } from "../../design/values";

const SEGMENT_OF: Record<string, string> = {
  username: "user",
  user: "user",
  directory: "dir",
  dir: "dir",
  git_branch: "git",
  git: "git",
  time: "time",
  status: "status",
  rust: "rust",
};

const layoutOf = (reply: unknown): Record<string, unknown> =>
  isObject(reply) && isObject(reply.layout) ? reply.layout : {};

/** The enabled entries of every line, in order, mapped to segments, each segment once. */
export function starshipSegments(reply: unknown): string[] {
  const lines = layoutOf(reply).lines;
  const out: string[] = [];
  if (!Array.isArray(lines)) return out;
  for (const line of lines) {
    if (!Array.isArray(line)) continue;
    for (const entry of line) {
      if (!isObject(entry) || entry.enabled !== true || typeof entry.module !== "string") continue;
      const segment = SEGMENT_OF[entry.module];
      if (segment && !out.includes(segment)) out.push(segment);
    }
  }
  return out;
}

/** The preset's `add_newline` when it states one. */
export function starshipAddNewline(reply: unknown): boolean | null {
  return isObject(reply) && typeof reply.add_newline === "boolean" ? reply.add_newline : null;
}

/** The non-empty modules of the layout's items, in order. */
export function fastfetchModules(reply: unknown): string[] {
  const items = layoutOf(reply).items;
  if (!Array.isArray(items)) return [];
  return items.flatMap((item) => (isObject(item) && typeof item.module === "string" && item.module !== "" ? [item.module] : []));
}

/** A preset list reply; anything but a list counts as none. */
export function presetNames(reply: unknown): string[] {
  if (!Array.isArray(reply)) return [];
  return reply.flatMap((p) => (typeof p === "string" ? [p] : isObject(p) && typeof p.name === "string" ? [p.name] : []));
}

/** The logo text of an ASCII import: the reply's lines, or the pasted text when it has none. */
export function asciiLogoText(reply: unknown, pasted: string): string {
  const lines = isObject(reply) && Array.isArray(reply.lines) ? reply.lines.filter((l) => typeof l === "string") : [];
  return lines.length > 0 ? lines.join("\n") : pasted;
}
