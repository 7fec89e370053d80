import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeTransport, failWithKind, failWithText } from "../test/fakeTransport";
import { LanguageProvider, useLanguage } from "./LanguageContext";
import { LANGUAGE_STORAGE_KEY, announceBackendLanguage, startLanguage } from "./language";

function memoryStorage(initial: string | null) {
  const items = new Map<string, string>();
  if (initial !== null) items.set(LANGUAGE_STORAGE_KEY, initial);
  return {
    items,
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
  };
}

const refused = {
  getItem: () => {
    throw new DOMException("denied", "SecurityError");
  },
  setItem: () => {
    throw new DOMException("denied", "SecurityError");
  },
};

describe("starting language", () => {
  it.each([
    ["en", "en"],
    ["de", "de"],
    ["EN", "de"],
    ["en-US", "de"],
    ["fr", "de"],
    ["", "de"],
    [null, "de"],
  ] as const)("stored %j starts as %s and is written back", (stored, expected) => {
    const storage = memoryStorage(stored);
    const root = document.createElement("html");
    expect(startLanguage(storage, root)).toBe(expected);
    expect(root.getAttribute("lang")).toBe(expected);
    expect(storage.items.get(LANGUAGE_STORAGE_KEY)).toBe(expected);
  });

  it("starts in German when the storage refuses", () => {
    const root = document.createElement("html");
    expect(startLanguage(refused, root)).toBe("de");
    expect(root.getAttribute("lang")).toBe("de");
  });
});

describe("backend language", () => {
  let fake: FakeTransport;
  beforeEach(() => {
    fake = new FakeTransport().install();
  });
  afterEach(() => fake.uninstall());

  it("sends the language, German when none, and ignores both failure shapes", async () => {
    await announceBackendLanguage("en");
    await announceBackendLanguage(null);
    fake.fail("set_backend_language", failWithKind("invalid_input", "no"));
    await expect(announceBackendLanguage("en")).resolves.toBeUndefined();
    fake.fail("set_backend_language", failWithText("gone"));
    await expect(announceBackendLanguage("de")).resolves.toBeUndefined();
    expect(fake.sent).toEqual([
      { cmd: "set_backend_language", args: { language: "en" } },
      { cmd: "set_backend_language", args: { language: "de" } },
      { cmd: "set_backend_language", args: { language: "en" } },
      { cmd: "set_backend_language", args: { language: "de" } },
    ]);
  });

  it("switches every text, the html language and the stored value, then tells the backend before the shell reloads", async () => {
    localStorage.setItem(LANGUAGE_STORAGE_KEY, "de");
    const order: string[] = [];
    fake.answer("set_backend_language", (args: Record<string, unknown>) => void order.push(`backend ${String(args.language)}`));
    function Probe() {
      const { t, toggleLanguage, language } = useLanguage();
      return (
        <button type="button" onClick={() => void toggleLanguage()} data-lang={language}>
          {t("common.cancel")}|{t("errors.with_details", { explanation: "<i>x</i>", details: "y" })}
        </button>
      );
    }
    render(
      <LanguageProvider onLanguageChanged={(l) => void order.push(`reload ${l}`)}>
        <Probe />
      </LanguageProvider>,
    );
    const button = screen.getByRole("button");
    expect(document.documentElement.lang).toBe("de");
    expect(button.textContent).toContain("<i>x</i> (y)");
    expect(button.querySelector("i")).toBeNull();
    await act(async () => button.click());
    expect(button.getAttribute("data-lang")).toBe("en");
    expect(document.documentElement.lang).toBe("en");
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe("en");
    await act(async () => button.click());
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe("de");
    expect(order).toEqual(["backend en", "reload en", "backend de", "reload de"]);
  });
});
