import { BackendCommandError, explainedErrorKey } from "../bridge/callCommand";
import { BRIDGE_OBJECT } from "../bridge/ipc";
import { CATALOGUE, type TextLookup } from "../i18n";

type Rule = (text: string, t: TextLookup) => string | null;

const withDetails = (t: TextLookup, explanation: string, details: string) =>
  t("errors.with_details", { explanation, details });

/** Texts the page must never show as a raw key: German is the default when the lookup lacks them. */
const ownText = (t: TextLookup, name: string, values?: Record<string, unknown>) =>
  t(`errors.${name}`, values, CATALOGUE.de.errors[name]);

const containsAny = (text: string, parts: string[]) => {
  const lower = text.toLowerCase();
  return parts.some((part) => lower.includes(part));
};

const RULES: Rule[] = [
  (text, t) =>
    /name: *must not be empty|failed validation: *name|design-name darf nicht leer/i.test(text)
      ? ownText(t, "name_empty")
      : null,
  (text, t) => {
    const found = /Fastfetch does not offer the module '([^']+)'|Fastfetch bietet das Modul „([^“]+)“ nicht an/i.exec(text);
    return found ? ownText(t, "fastfetch_module_unsupported", { module: found[1] ?? found[2] }) : null;
  },
  (text, t) =>
    containsAny(text, ["os error 13", "keine berechtigung", "permission denied"])
      ? withDetails(t, ownText(t, "permission_denied"), text)
      : null,
  (text, t) =>
    containsAny(text, ["another zarnwick window", "locked by another instance", "transaction is already in progress", "transaction.lock"])
      ? withDetails(t, ownText(t, "multi_window_locked"), text)
      : null,
  (text, t) => {
    const found = /^(?:invalid input|ungültige eingabe): */i.exec(text);
    return found ? withDetails(t, t("errors.invalid_input"), text.slice(found[0].length)) : null;
  },
  (text, t) => {
    const found = /^(?:capability (?:not supported|unsupported)|nicht unterstützt): */i.exec(text);
    return found ? withDetails(t, t("errors.capability_unsupported"), text.slice(found[0].length)) : null;
  },
  (text, t) =>
    containsAny(text, ["does not support background blur", "unterstützt kein hintergrund-weichzeichnen"])
      ? t("capabilities.blur_unsupported", { terminal: text.trim().split(/\s+/)[0] || "Terminal" })
      : null,
  (text, t) =>
    containsAny(text, ["is not valid jsonc", "must contain a json object", "kein gültiges jsonc", "muss ein json-objekt enthalten"])
      ? t("errors.parse_error")
      : null,
  (text, t) =>
    containsAny(text, ["fastfetch (not installed)", "could not start fastfetch", "fastfetch konnte nicht gestartet werden"])
      ? t("errors.fastfetch_unavailable")
      : null,
  (text, t) => (/^(?:validation failed|prüfung fehlgeschlagen)(?:: *)?$/i.test(text) ? t("errors.validation_failed") : null),
  (text) => {
    const found = /^(?:validation failed|prüfung fehlgeschlagen): */i.exec(text);
    return found ? text.slice(found[0].length) : null;
  },
];

/** A type error of the page's own bridge: the program behind it cannot be reached. */
function isBridgeFailure(error: unknown): error is TypeError {
  if (!(error instanceof TypeError)) return false;
  const message = error.message.toLowerCase();
  return /\binvoke\b/.test(message) || message.includes(BRIDGE_OBJECT.toLowerCase());
}

/** The readable text for a failed action, in the lookup's language. */
export function errorText(error: unknown, t: TextLookup): string {
  if (isBridgeFailure(error)) return withDetails(t, t("errors.backend_unavailable"), error.message);
  const explained = explainedErrorKey(error);
  if (explained && error instanceof BackendCommandError) return withDetails(t, t(explained), error.message);
  const text = error instanceof Error ? error.message : String(error);
  for (const rule of RULES) {
    const mapped = rule(text, t);
    if (mapped !== null) return mapped;
  }
  return text;
}
