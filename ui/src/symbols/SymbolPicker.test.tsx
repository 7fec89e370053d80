import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, type Language } from "../i18n";
import { settle } from "../test/dom";
import { SymbolPicker, type SymbolPickerProps } from "./SymbolPicker";
import { createSymbolDataLoader, type SymbolDataLoader } from "./symbols";

let imports = 0;
const realLoader = () =>
  createSymbolDataLoader(() => {
    imports += 1;
    return import("virtual:nerdSymbolData");
  });

const COLUMNS = 8;
let execCommand: ReturnType<typeof vi.fn>;

beforeEach(() => {
  imports = 0;
  execCommand = vi.fn(() => true);
  Object.defineProperty(document, "execCommand", { value: execCommand, configurable: true });
  // Eight cells a line: the grid measures its columns from where the buttons stand.
  vi.spyOn(HTMLElement.prototype, "offsetTop", "get").mockImplementation(function (this: HTMLElement) {
    const cells = this.parentElement ? Array.from(this.parentElement.children) : [];
    return this.classList.contains("zw-sympick-cell") ? Math.floor(cells.indexOf(this) / COLUMNS) * 44 : 0;
  });
  document.documentElement.style.setProperty("--zw-symbol-font", "'Hack Nerd Font'");
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  document.documentElement.style.removeProperty("--zw-symbol-font");
  Reflect.deleteProperty(navigator, "clipboard");
});

function mount(props: Partial<SymbolPickerProps> & { loader: SymbolDataLoader }, language: Language = "de") {
  const wrap = (node: ReactNode) => (
    <LanguageProvider initialLanguage={language} sendBackendLanguage={async () => null}>
      {node}
    </LanguageProvider>
  );
  return render(wrap(<SymbolPicker {...props} />));
}

const dialog = () => screen.getByTestId("symbol-picker");
const cells = () => within(dialog()).queryAllByRole("button").filter((b) => b.classList.contains("zw-sympick-cell"));
const status = () => dialog().querySelector(".zw-sympick-status")!.textContent;
const search = () => within(dialog()).getByRole("searchbox");
const type = (text: string) => fireEvent.change(search(), { target: { value: text } });

const LOADING = ["Symbole werden geladen …", "Loading symbols …"];

/** Opens the browser and waits until the table has arrived or failed. */
async function openWith(opener: HTMLElement) {
  fireEvent.click(opener);
  for (let i = 0; i < 200 && LOADING.includes(status() ?? ""); i++) await settle();
}

describe("symbol browser", () => {
  it("opens from the small button, loads the table, focuses the search and offers the popular glyphs", async () => {
    mount({ label: "Eingabezeichen", loader: realLoader() });
    const opener = screen.getByRole("button", { name: "Symbol suchen für Eingabezeichen" });
    expect([opener.textContent, opener.title]).toEqual(["…", "Symbol suchen für Eingabezeichen"]);
    fireEvent.click(opener);
    expect(status()).toBe("Symbole werden geladen …");
    await openWith(opener);
    const card = screen.getByRole("dialog", { name: "Symbol suchen für Eingabezeichen" });
    expect(card.className).toBe("zw-modal zw-sympick");
    expect(document.activeElement).toBe(search());
    expect(search().getAttribute("aria-label")).toBe("Symbole durchsuchen");
    expect(search().getAttribute("placeholder")).toBe("Suchen, z. B. Ordner, git, Uhr, arch …");
    expect(status()).toBe("Beliebte Symbole. Tippe ein Wort, um alle zu durchsuchen.");
    expect(cells()).toHaveLength(63);
    const first = cells()[0];
    expect([first.textContent, first.getAttribute("aria-label"), first.title]).toEqual([
      "\uf07b",
      "folder (U+F07B)",
      "folder · fa · U+F07B",
    ]);
    expect(within(dialog()).getByRole("group", { name: "Gefundene Symbole" })).toBeTruthy();
    expect(dialog().querySelector(".zw-sympick-nofont")).toBeNull();
    expect(within(dialog()).getByText("Klicke ein Symbol an. Doppelklick übernimmt es direkt.")).toBeTruthy();
  });

  it.each([
    ["de", "arrow", 120, "120 von 351 Treffern. Gib ein genaueres Wort ein."],
    ["de", "git branch", 3, "3 Treffer"],
    ["de", "xyzzyq", 0, "Kein Symbol gefunden. Versuche ein anderes Wort, auch auf Englisch."],
    ["en", "arrow", 120, "120 of 351 matches. Type a more exact word."],
    ["en", "U+F07B", 1, "1 matches"],
    ["en", "xyzzyq", 0, "No symbol found. Try another word."],
  ] as const)("in %s, %j shows %i glyphs and says so", async (language, query, shown, text) => {
    mount({ variant: "button", loader: realLoader() }, language);
    await openWith(screen.getByRole("button", { name: language === "de" ? "Nerd-Font-Symbole durchsuchen" : "Browse Nerd Font symbols" }));
    type(query);
    expect(cells()).toHaveLength(shown);
    expect(status()).toBe(text);
  });

  it("warns when the page has no symbol font", async () => {
    document.documentElement.style.removeProperty("--zw-symbol-font");
    mount({ loader: realLoader() }, "en");
    await openWith(screen.getByRole("button", { name: "Find a symbol" }));
    expect(dialog().querySelector(".zw-sympick-nofont")!.textContent).toBe(
      "No Nerd Font found: the symbols may show as boxes here and in the terminal.",
    );
  });

  it("moves through the grid by its measured columns, with one button reachable by Tab", async () => {
    mount({ loader: realLoader() });
    await openWith(screen.getByRole("button", { name: "Symbol suchen" }));
    type("ordner");
    const grid = within(dialog()).getByRole("group");
    const reachable = () => cells().filter((b) => b.tabIndex === 0);
    expect(reachable()).toEqual([cells()[0]]);
    const at = () => cells().indexOf(document.activeElement as HTMLElement);
    const steps: Array<[string, number]> = [
      ["ArrowLeft", 0],
      ["ArrowRight", 1],
      ["ArrowDown", 1 + COLUMNS],
      ["ArrowUp", 1],
      ["ArrowUp", 0],
      ["ArrowDown", COLUMNS],
    ];
    cells()[0].focus();
    for (const [key, expected] of steps) {
      const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
      act(() => void document.activeElement!.dispatchEvent(event));
      expect([key, at(), event.defaultPrevented]).toEqual([key, expected, true]);
      expect(reachable()).toEqual([cells()[expected]]);
    }
    // Clamped at the last result.
    act(() => cells().at(-1)!.focus());
    fireEvent.click(cells().at(-1)!);
    fireEvent.keyDown(grid, { key: "ArrowDown" });
    expect(at()).toBe(119);
    // A new query puts the position back on the first result; a narrower one clamps it.
    type("ordner zip");
    expect(reachable()).toEqual([cells()[0]]);
  });

  it("selects by click or by Enter in the search field and shows the glyph in the foot", async () => {
    mount({ loader: realLoader() });
    await openWith(screen.getByRole("button", { name: "Symbol suchen" }));
    type("0xe0a0");
    fireEvent.keyDown(search(), { key: "Enter" });
    expect(cells()[0].getAttribute("aria-pressed")).toBe("true");
    const foot = dialog().querySelector(".zw-sympick-foot")!;
    expect(foot.querySelector("strong")!.textContent).toBe("branch");
    expect(foot.querySelector(".zw-sympick-info span")!.textContent).toBe("pl · U+E0A0");
    const field = within(dialog()).getByRole("textbox", { name: "Gewähltes Symbol" }) as HTMLInputElement;
    expect([field.value, field.readOnly]).toEqual(["\ue0a0", true]);
    expect(within(dialog()).queryByRole("button", { name: "Übernehmen" })).toBeNull();
    type("ordner");
    fireEvent.click(cells()[2]);
    expect(cells().map((b) => b.getAttribute("aria-pressed") === "true").indexOf(true)).toBe(2);
    expect(cells()[2].tabIndex).toBe(0);
    expect(field.value).toBe("\uea83");
  });

  it("copies through the selection, then the clipboard interface, and says whether it worked", async () => {
    mount({ loader: realLoader() });
    await openWith(screen.getByRole("button", { name: "Symbol suchen" }));
    type("f07b");
    fireEvent.click(cells()[0]);
    const copy = within(dialog()).getByRole("button", { name: "Kopieren" });
    const message = () => dialog().querySelector(".zw-sympick-copied")?.textContent ?? null;
    const field = within(dialog()).getByRole("textbox") as HTMLInputElement;

    fireEvent.click(copy);
    await settle();
    expect(execCommand).toHaveBeenCalledWith("copy");
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 1]);
    expect(message()).toBe("Kopiert. Mit Strg+V einfügen.");

    // A change of the query clears the message.
    type("f07b ");
    expect(message()).toBeNull();

    execCommand.mockReturnValue(false);
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    fireEvent.click(copy);
    await settle();
    expect(writeText).toHaveBeenCalledWith("\uf07b");
    expect(message()).toBe("Kopiert. Mit Strg+V einfügen.");

    writeText.mockRejectedValue(new Error("denied"));
    fireEvent.click(copy);
    await settle();
    expect(message()).toBe("Kopieren ging nicht. Markiere das Symbol im Feld und drücke Strg+C.");

    Reflect.deleteProperty(navigator, "clipboard");
    execCommand.mockImplementation(() => {
      throw new Error("not allowed");
    });
    fireEvent.click(cells()[0]);
    expect(message()).toBeNull();
    fireEvent.click(copy);
    await settle();
    expect(message()).toBe("Kopieren ging nicht. Markiere das Symbol im Feld und drücke Strg+C.");
  });

  it("hands the glyph over and closes, by the take button or a double click", async () => {
    const onPick = vi.fn();
    mount({ label: "Ordner-Segment", onPick, loader: realLoader() }, "en");
    const opener = screen.getByRole("button", { name: "Find a symbol for Ordner-Segment" });
    await openWith(opener);
    type("U+F07B");
    fireEvent.click(cells()[0]);
    fireEvent.click(within(dialog()).getByRole("button", { name: "Use" }));
    expect(onPick).toHaveBeenLastCalledWith("\uf07b");
    expect(screen.queryByTestId("symbol-picker")).toBeNull();

    await openWith(opener);
    type("f0379");
    fireEvent.doubleClick(cells()[0]);
    expect(onPick).toHaveBeenLastCalledWith("\u{f0379}");
    expect(screen.queryByTestId("symbol-picker")).toBeNull();
  });

  it("takes nothing on a double click without a receiver", async () => {
    mount({ loader: realLoader() });
    await openWith(screen.getByRole("button", { name: "Symbol suchen" }));
    fireEvent.doubleClick(cells()[0]);
    expect(screen.getByTestId("symbol-picker")).toBeTruthy();
  });

  it("keeps query, selection and results when closed and reopened, without loading again", async () => {
    const loader = realLoader();
    mount({ loader });
    const opener = screen.getByRole("button", { name: "Symbol suchen" });
    await openWith(opener);
    type("git branch");
    fireEvent.click(cells()[1]);
    fireEvent.click(within(dialog()).getByRole("button", { name: "Kopieren" }));
    await settle();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByTestId("symbol-picker")).toBeNull();

    fireEvent.click(opener);
    expect(search()).toHaveProperty("value", "git branch");
    expect(status()).toBe("3 Treffer");
    expect(cells()[1].getAttribute("aria-pressed")).toBe("true");
    expect(dialog().querySelector(".zw-sympick-copied")).toBeNull();
    await settle();
    expect([imports, loader.parses()]).toEqual([1, 1]);
  });

  it("says when the table cannot be loaded and tries again at the next opening", async () => {
    let fail = true;
    const loader = createSymbolDataLoader(async () => {
      imports += 1;
      if (fail) throw new Error("missing asset");
      return import("virtual:nerdSymbolData");
    });
    mount({ loader });
    const opener = screen.getByRole("button", { name: "Symbol suchen" });
    await openWith(opener);
    expect(status()).toBe("Die Symbol-Liste konnte nicht geladen werden.");
    expect(cells()).toHaveLength(0);
    fireEvent.click(within(dialog()).getByRole("button", { name: "Schließen" }));

    fail = false;
    await openWith(opener);
    expect(status()).toBe("Beliebte Symbole. Tippe ein Wort, um alle zu durchsuchen.");
    expect(cells()).toHaveLength(63);
    expect([imports, loader.parses()]).toEqual([2, 1]);
  });
});
