import type { TextLookup } from "../i18n";

/** The readable text for a failed action. */
export function errorText(error: unknown, t: TextLookup): string {
  void t;
  return error instanceof Error ? error.message : String(error);
}
