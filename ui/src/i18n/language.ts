import { WorkbenchApi } from "../bridge";
import type { Language } from "./types";

export const LANGUAGE_STORAGE_KEY = "zarnwick.language";

type MaybeStorage = Pick<Storage, "getItem" | "setItem"> | null | undefined;

function defaultStorage(): MaybeStorage {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

/** Only an exact stored "en" or "de" counts; anything else, or a refused storage, is German. */
export function readStoredLanguage(storage: MaybeStorage = defaultStorage()): Language {
  try {
    const stored = storage?.getItem(LANGUAGE_STORAGE_KEY);
    return stored === "en" ? "en" : "de";
  } catch {
    return "de";
  }
}

export function normaliseLanguage(language: unknown): Language {
  return typeof language === "string" && language.startsWith("en") ? "en" : "de";
}

/** Sets the html language and remembers the choice; a storage failure is ignored. */
export function applyLanguage(
  language: unknown,
  storage: MaybeStorage = defaultStorage(),
  root: HTMLElement | null = typeof document === "undefined" ? null : document.documentElement,
): Language {
  const applied = normaliseLanguage(language);
  root?.setAttribute("lang", applied);
  try {
    storage?.setItem(LANGUAGE_STORAGE_KEY, applied);
  } catch {
    // Not remembered across starts; the page still works in the chosen language.
  }
  return applied;
}

/** The starting language: read, then applied (which writes a corrected value back). */
export function startLanguage(storage: MaybeStorage = defaultStorage(), root?: HTMLElement | null): Language {
  return applyLanguage(readStoredLanguage(storage), storage, root);
}

/** Tells the backend which language its messages use; a failure keeps its previous one. */
export async function announceBackendLanguage(
  language: Language | null | undefined,
  send: (language: string) => Promise<unknown> = WorkbenchApi.setBackendLanguage,
): Promise<void> {
  try {
    await send(language ?? "de");
  } catch {
    // The backend keeps its previous language.
  }
}
