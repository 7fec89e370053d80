// The diff preview of an apply as the dialog lists it: the files that change and their lines.
import { isObject } from "../../design/values";
import type { TextLookup } from "../../i18n";
import { diffLineKind } from "../disable/areas";

export type DiffLineKind = "added" | "removed" | "hunk";

export interface DiffFile {
  title: string;
  lines: string[];
}

const linesOf = (entry: unknown): string[] =>
  isObject(entry) && Array.isArray(entry.lines) ? entry.lines.map(String) : [];

const titleOf = (entry: unknown): string | null =>
  isObject(entry) && typeof entry.target_path === "string" && entry.target_path !== "" ? entry.target_path : null;

/** The changed files: the main file, then every extra, prompt, fetch and shell file with lines. */
export function changedFiles(reply: unknown, terminalName: string, t: TextLookup): DiffFile[] {
  if (!isObject(reply)) return [];
  const files: DiffFile[] = [];
  const main = linesOf(reply);
  if (main.length > 0) files.push({ title: titleOf(reply) ?? terminalName, lines: main });
  const others = [...(Array.isArray(reply.extra_files) ? reply.extra_files : []), reply.starship, reply.fastfetch, reply.shell];
  for (const entry of others) {
    const lines = linesOf(entry);
    if (lines.length > 0) files.push({ title: titleOf(entry) ?? t("confirm.extraFile"), lines });
  }
  return files;
}

/** Added and removed lines by their first character; every other line is shown as a hunk line. */
export function applyDiffLineKind(line: string): DiffLineKind {
  const kind = diffLineKind(line);
  return kind === "context" ? "hunk" : kind;
}

/** The drifted files the dialog warns about: the reply's list when it has one, else the shell's. */
export function driftedFilesOf(reply: unknown, handedIn: readonly string[]): string[] {
  if (isObject(reply) && Array.isArray(reply.drifted_files)) return reply.drifted_files.map(String);
  return [...handedIn];
}

export const lastPathComponent = (path: string) => path.replace(/\/+$/, "").split("/").pop() || path;
