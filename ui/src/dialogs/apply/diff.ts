// The diff preview of an apply as the dialog lists it: the files that change and their lines.
import { isObject } from "../../design/values";
import type { TextLookup } from "../../i18n";
import { diffLineKind } from "../disable/areas";

export type DiffLineKind = "added" | "removed" | "hunk";

export interface DiffFile {
  title: string;
  lines: string[];
  /** The lines after the cut, shown on request. */
  moreLines: string[];
  /** The file does not exist yet. */
  isNew: boolean;
  /** The file will be removed. */
  isRemoved?: boolean;
}

const linesOf = (entry: unknown): string[] =>
  isObject(entry) && Array.isArray(entry.lines) ? entry.lines.map(String) : [];
const moreLinesOf = (entry: unknown): string[] =>
  isObject(entry) && Array.isArray(entry.more_lines) ? entry.more_lines.map(String) : [];
const isNewEntry = (entry: unknown) => isObject(entry) && entry.config_exists === false;

const titleOf = (entry: unknown): string | null =>
  isObject(entry) && typeof entry.target_path === "string" && entry.target_path !== "" ? entry.target_path : null;

const fileOf = (entry: unknown, title: string): DiffFile => ({
  title,
  lines: linesOf(entry),
  moreLines: moreLinesOf(entry),
  isNew: isNewEntry(entry),
});

/**
 * The changed files: the main file, then every extra, prompt, fetch and shell file with lines,
 * and the original state's backup file a first apply writes.
 */
export function changedFiles(reply: unknown, terminalName: string, t: TextLookup): DiffFile[] {
  if (!isObject(reply)) return [];
  const files: DiffFile[] = [];
  if (linesOf(reply).length > 0) files.push(fileOf(reply, titleOf(reply) ?? terminalName));
  const others = [
    ...(Array.isArray(reply.extra_files) ? reply.extra_files : []),
    reply.starship,
    reply.fastfetch,
    reply.shell,
    reply.original_state_backup,
  ];
  for (const entry of others) {
    if (linesOf(entry).length > 0) files.push(fileOf(entry, titleOf(entry) ?? t("confirm.extraFile")));
  }
  return files;
}

const SKIPPED_TEXTS: Record<string, string> = {
  starship: "confirm.skippedStarship",
  fastfetch: "confirm.skippedFastfetch",
};

/** The areas an apply leaves out because their tool is missing, as one sentence; null for none. */
export function skippedAreasText(reply: unknown, t: TextLookup): string | null {
  const areas = isObject(reply) && Array.isArray(reply.skipped_areas) ? reply.skipped_areas.map(String) : [];
  const names = areas.map((area) => (SKIPPED_TEXTS[area] ? t(SKIPPED_TEXTS[area]) : area));
  return names.length > 0 ? t("confirm.skipped", { list: names.join(", ") }) : null;
}

/** The files a restore of the original state writes back, recreates or removes. */
export function restoreFiles(preview: unknown): DiffFile[] {
  const files = isObject(preview) && Array.isArray(preview.files) ? preview.files.filter(isObject) : [];
  return files
    .filter((file) => typeof file.diff_kind === "string" && file.diff_kind !== "identical")
    .map((file) => {
      const diff = typeof file.unified_diff === "string" ? file.unified_diff.split("\n").filter((l) => l !== "") : [];
      return {
        title: String(file.path ?? ""),
        lines: diff.slice(0, 24),
        moreLines: diff.slice(24),
        isNew: file.diff_kind === "created",
        isRemoved: file.diff_kind === "deleted",
      };
    });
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

/** The user's own files the apply replaces whole (each kept in the original state). */
export function usersFilesReplacedOf(reply: unknown): string[] {
  return isObject(reply) && Array.isArray(reply.users_files_replaced) ? reply.users_files_replaced.map(String) : [];
}

export const lastPathComponent = (path: string) => path.replace(/\/+$/, "").split("/").pop() || path;
