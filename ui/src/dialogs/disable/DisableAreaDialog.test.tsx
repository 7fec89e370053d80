import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle } from "../../test/dom";
import { LanguageProvider, type Language } from "../../i18n";
import { FakeTransport, failWithText } from "../../test/fakeTransport";
import { DisableAreaDialog, type DisableAreaDialogProps } from "./DisableAreaDialog";

let fake: FakeTransport;
const calls = (name: string) => fake.argsOf(name);

const TERMINALS = [
  { id: "kitty", name: "Kitty", installed: true },
  { id: "foot", name: "Foot", installed: false },
];
const CHANGES = {
  area: "prompt",
  has_changes: true,
  affected_paths: ["/h/.bashrc", "/h/.config/fish/config.fish"],
  diff_lines: ["@@ -1,3 +1,1 @@", "-# >>> zarnwick", " keep", "+"],
  notice: "Starship selbst bleibt installiert.",
};
const NONE = { area: "sysinfo", has_changes: false, affected_paths: [], diff_lines: [], notice: null };

function mount(patch: Partial<DisableAreaDialogProps> = {}, language: Language = "de") {
  const spies = { onClose: vi.fn(), onDone: vi.fn(), onError: vi.fn() };
  const props: DisableAreaDialogProps = { open: true, terminals: TERMINALS, terminalId: "kitty", ...spies, ...patch };
  const view = (p: DisableAreaDialogProps) => (
    <LanguageProvider initialLanguage={language}>
      <DisableAreaDialog {...p} />
    </LanguageProvider>
  );
  const { rerender } = render(view(props));
  return { ...spies, rerender: (p: Partial<DisableAreaDialogProps>) => rerender(view({ ...props, ...p })) };
}

const radios = () => screen.getAllByRole("radio");
const checked = () => radios().find((r) => r.getAttribute("aria-checked") === "true")?.textContent;
const confirmButton = () => screen.getAllByRole("button").at(-1) as HTMLButtonElement;

beforeEach(() => {
  fake = new FakeTransport().answer("v2_preview_disable_area", (args: Record<string, unknown>) => (args.area === "prompt" ? CHANGES : NONE)).install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

describe("areas and start", () => {
  it("offers system info, the prompt and each installed terminal; starts on the chosen terminal", async () => {
    mount();
    await settle();
    expect(radios().map((r) => r.textContent)).toEqual(["Systeminfo (Fastfetch)", "Prompt (Starship)", "Terminal: Kitty"]);
    expect(checked()).toBe("Terminal: Kitty");
    expect(calls("v2_preview_disable_area")).toEqual([{ area: "terminal:kitty" }]);
  });

  it("starts on system info when the chosen terminal is not installed", async () => {
    mount({ terminalId: "foot" }, "en");
    await settle();
    expect(checked()).toBe("System info (Fastfetch)");
    expect(calls("v2_preview_disable_area")).toEqual([{ area: "sysinfo" }]);
  });

  it("arrow keys select and focus the next area with wrap-around; Home and End", async () => {
    mount();
    await settle();
    fireEvent.keyDown(radios()[2], { key: "ArrowDown" });
    expect([checked(), document.activeElement?.textContent]).toEqual(["Systeminfo (Fastfetch)", "Systeminfo (Fastfetch)"]);
    fireEvent.keyDown(radios()[0], { key: "ArrowLeft" });
    expect(checked()).toBe("Terminal: Kitty");
    fireEvent.keyDown(radios()[2], { key: "Home" });
    expect(checked()).toBe("Systeminfo (Fastfetch)");
    fireEvent.keyDown(radios()[0], { key: "End" });
    expect(document.activeElement?.textContent).toBe("Terminal: Kitty");
  });
});

describe("preview", () => {
  it("lists the notice, the count, the paths and the marked diff lines", async () => {
    mount();
    await settle();
    fireEvent.click(radios()[1]);
    await settle();
    expect(screen.getByTestId("disable-area-notice").textContent).toBe("Starship selbst bleibt installiert.");
    expect(screen.getByText("Betroffene Dateien: 2")).toBeTruthy();
    expect(screen.getByText("/h/.bashrc")).toBeTruthy();
    const kinds = Array.from(document.querySelectorAll(".zw-diff-line")).map((l) => l.className.split("zw-diff-")[2]);
    expect(kinds).toEqual(["hunk", "removed", "context", "added"]);
    expect(confirmButton().disabled).toBe(false);
  });

  it("without changes says nothing is active and keeps the button disabled", async () => {
    mount({ terminalId: "foot" });
    await settle();
    expect(screen.getByText("Für diesen Bereich ist aktuell nichts von Zarnwick aktiv.")).toBeTruthy();
    expect([confirmButton().textContent, confirmButton().disabled]).toEqual(["Bereich jetzt abschalten", true]);
  });

  it("drops the reply for an older selection", async () => {
    let releaseOld: (v: unknown) => void = () => {};
    fake.answer("v2_preview_disable_area", (args: Record<string, unknown>) =>
      args.area === "sysinfo" ? new Promise((r) => (releaseOld = r)) : CHANGES,
    );
    mount({ terminalId: "foot" });
    await settle();
    expect(screen.getByText("Vorschau wird geladen …")).toBeTruthy();
    fireEvent.click(radios()[1]);
    await settle();
    await act(async () => releaseOld(NONE));
    await settle();
    expect(screen.getByText("Betroffene Dateien: 2")).toBeTruthy();
    expect(screen.queryByText("Für diesen Bereich ist aktuell nichts von Zarnwick aktiv.")).toBeNull();
  });

  it("a failed preview shows the mapped text, reports it and disables the button", async () => {
    fake.fail("v2_preview_disable_area", failWithText("kaputt"));
    const spies = mount();
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("⚠ kaputt");
    expect(spies.onError).toHaveBeenCalledTimes(1);
    expect(confirmButton().disabled).toBe(true);
  });
});

describe("confirming", () => {
  it.each([
    ["de", ["/a"], "Prompt (Starship) abgeschaltet (1 Datei(en) aktualisiert)."],
    ["de", ["/a", "/b"], "Prompt (Starship) abgeschaltet (2 Datei(en) aktualisiert)."],
    ["en", ["/a"], "Disabled Prompt (Starship) (1 file(s) updated)."],
    ["en", ["/a", "/b"], "Disabled Prompt (Starship) (2 file(s) updated)."],
    ["de", [], "Für Prompt (Starship) war nichts abzuschalten."],
    ["en", [], "Nothing to disable for Prompt (Starship)."],
  ] as const)("%s with %j changed files", async (language, files, text) => {
    fake.answer("v2_disable_area", { changed_files: files, verified: true, detail: null, journal_warning: null });
    const spies = mount({}, language);
    await settle();
    fireEvent.click(radios()[1]);
    await settle();
    fireEvent.click(confirmButton());
    await settle();
    expect(calls("v2_disable_area")).toEqual([{ area: "prompt", confirmed: true }]);
    expect(spies.onDone).toHaveBeenCalledWith(text);
    expect(spies.onClose).toHaveBeenCalled();
  });

  it.each([
    ["de", 1, "Betroffene Dateien: 1"],
    ["de", 2, "Betroffene Dateien: 2"],
    ["en", 1, "Affected files: 1"],
    ["en", 2, "Affected files: 2"],
  ] as const)("counts the affected files (%s, %i)", async (language, n, text) => {
    fake.answer("v2_preview_disable_area", { ...CHANGES, affected_paths: CHANGES.affected_paths.slice(0, n) });
    mount({}, language);
    await settle();
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("a failed disable goes to the error handling and keeps the dialog", async () => {
    fake.fail("v2_disable_area", failWithText("busy"));
    const spies = mount();
    await settle();
    fireEvent.click(radios()[1]);
    await settle();
    fireEvent.click(confirmButton());
    await settle();
    expect([spies.onError.mock.calls.length, spies.onDone.mock.calls.length, spies.onClose.mock.calls.length]).toEqual([1, 0, 0]);
  });
});
