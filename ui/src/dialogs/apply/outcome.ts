// What the user is told after an apply, built from the backend's reply alone.
import { isObject } from "../../design/values";
import type { TextLookup } from "../../i18n";
import { skippedAreasText } from "./diff";

const OWN_NAMES: Record<string, string> = {
  starship: "applyOutcome.name_starship",
  fastfetch: "applyOutcome.name_fastfetch",
  terminal_override: "applyOutcome.name_override",
  animation: "applyOutcome.name_animation",
  zarnwick_fetch: "applyOutcome.name_fetchStarter",
};

const PROGRAM_NAMES: Record<string, string> = {
  kitty: "Kitty",
  alacritty: "Alacritty",
  konsole: "Konsole",
  ghostty: "Ghostty",
  terminator: "Terminator",
  wezterm: "WezTerm",
  foot: "Foot",
  bash: "Bash",
  zsh: "Zsh",
  fish: "Fish",
};

const MESSAGE_CODES = new Set([
  "reloaded",
  "reloaded_padding_next_window",
  "next_window",
  "reload_failed",
  "verify_failed",
  "manual_restart",
]);

/** The name the outcome gives a component of the apply. */
export function componentDisplayName(component: string, t: TextLookup): string {
  const own = OWN_NAMES[component];
  if (own) return t(own);
  return PROGRAM_NAMES[component] ?? component;
}

const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

/**
 * The outcome of `v2_apply_draft` in the user's language. Warnings and the journal warning are
 * told also when nothing had to change: they say why something was left alone.
 */
export function applyOutcomeText(reply: unknown, t: TextLookup): string {
  const r = isObject(reply) ? reply : {};
  const components = Array.isArray(r.components) ? r.components.filter(isObject) : [];
  const appliedFiles = Array.isArray(r.applied_files) ? r.applied_files : [];
  const notes = texts(r.warnings).map((w) => `⚠ ${w}`);
  if (typeof r.journal_warning === "string" && r.journal_warning !== "") notes.push(`⚠ ${r.journal_warning}`);
  const skipped = skippedAreasText(r, t);
  if (skipped) notes.push(`⚠ ${skipped}`);

  if (appliedFiles.length === 0 && components.length === 0) return [t("applyOutcome.nothing"), ...notes].join(" ");

  const failed = components.some((c) => c.result === "failed");
  const parts = [t(failed ? "applyOutcome.doneWithProblems" : "applyOutcome.done")];
  for (const c of components) {
    const name = componentDisplayName(String(c.component ?? ""), t);
    const code = String(c.message_code ?? "");
    parts.push(MESSAGE_CODES.has(code) ? t(`applyOutcome.${code}`, { name }) : `${name}: ${code}`);
    if (c.result === "failed" && typeof c.detail === "string" && c.detail !== "") parts.push(`(${c.detail})`);
  }
  return [...parts, ...notes].join(" ");
}
