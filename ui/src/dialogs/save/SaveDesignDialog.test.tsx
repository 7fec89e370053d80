import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BackendCommandError } from "../../bridge";
import { settle } from "../../test/dom";
import { LanguageProvider, type Language } from "../../i18n";
import { SaveDesignDialog, type SaveDesignDialogProps } from "./SaveDesignDialog";


function mount(patch: Partial<SaveDesignDialogProps> = {}, language: Language = "de") {
  const spies = { onClose: vi.fn(), onSaveAsNew: vi.fn(async () => {}), onSaveIntoExisting: vi.fn(async () => {}) };
  const props: SaveDesignDialogProps = { open: true, defaultName: "Nacht", loadedDesignName: null, ...spies, ...patch };
  const view = (p: SaveDesignDialogProps) => (
    <LanguageProvider initialLanguage={language}>
      <SaveDesignDialog {...p} />
    </LanguageProvider>
  );
  const { rerender } = render(view(props));
  return { ...spies, rerender: (p: Partial<SaveDesignDialogProps>) => rerender(view({ ...props, ...p })) };
}

const field = () => screen.getByLabelText(/Name des Entwurfs|Draft name/) as HTMLInputElement;
const submitButton = () => document.querySelector("button[type=submit]") as HTMLButtonElement;

afterEach(cleanup);

describe("save dialog", () => {
  it("opens with the default name, a plain Save and no extra button", () => {
    mount();
    expect([field().value, field().placeholder, submitButton().textContent]).toEqual(["Nacht", "Name des Entwurfs …", "Speichern"]);
    expect(submitButton().className).toContain("zw-btn-primary");
    expect(document.activeElement).toBe(field());
  });

  it.each([
    ["de", "In „Nacht“ speichern", "Als neue Vorlage speichern"],
    ["en", 'Save into "Nacht"', "Save as new preset"],
  ] as const)("a loaded saved design offers saving into it first (%s)", async (language, into, asNew) => {
    const spies = mount({ loadedDesignName: "Nacht" }, language);
    expect(submitButton().textContent).toBe(asNew);
    expect(submitButton().className).not.toContain("zw-btn-primary");
    fireEvent.click(screen.getByRole("button", { name: into }));
    await settle();
    expect([spies.onSaveIntoExisting.mock.calls.length, spies.onSaveAsNew.mock.calls.length, spies.onClose.mock.calls.length]).toEqual([1, 0, 1]);
  });

  it("submits the trimmed name with Enter; a blank name keeps the button disabled", async () => {
    const spies = mount();
    fireEvent.change(field(), { target: { value: "   " } });
    expect(submitButton().disabled).toBe(true);
    fireEvent.submit(field().form!);
    await settle();
    expect(spies.onSaveAsNew).not.toHaveBeenCalled();
    fireEvent.change(field(), { target: { value: "  Morgen  " } });
    fireEvent.submit(field().form!);
    await settle();
    expect(spies.onSaveAsNew).toHaveBeenCalledWith("Morgen");
    expect(spies.onClose).toHaveBeenCalled();
  });

  it("shows a failed save in its own line, keeps the typed name and stays open; reopening clears it", async () => {
    const onSaveAsNew = vi.fn(async () => {
      throw new BackendCommandError("name_empty", "name taken");
    });
    const spies = mount({ onSaveAsNew }, "en");
    fireEvent.change(field(), { target: { value: "Morgen" } });
    fireEvent.click(submitButton());
    await settle();
    expect(screen.getByTestId("save-design-error").textContent).not.toBe("");
    expect(screen.getByRole("alert").textContent).toContain("name taken");
    expect([field().value, spies.onClose.mock.calls.length]).toEqual(["Morgen", 0]);
    spies.rerender({ open: false });
    spies.rerender({ open: true });
    expect([field().value, screen.getByTestId("save-design-error").textContent]).toEqual(["Nacht", ""]);
  });

  it("reads Saving … while working and ignores a second action", async () => {
    let release: () => void = () => {};
    const onSaveAsNew = vi.fn(() => new Promise<void>((r) => (release = r)));
    const spies = mount({ onSaveAsNew, loadedDesignName: "Nacht" });
    fireEvent.click(submitButton());
    await settle();
    expect([submitButton().textContent, submitButton().disabled]).toEqual(["Speichert …", true]);
    fireEvent.submit(field().form!);
    await settle();
    expect(onSaveAsNew).toHaveBeenCalledTimes(1);
    await act(async () => release());
    expect(spies.onClose).toHaveBeenCalledTimes(1);
  });
});

describe("the name limit", () => {
  it("shows the backend's one limit at the field, counts characters, and refuses a longer name before sending", () => {
    const spies = mount({ defaultName: "ä".repeat(80) });
    const rule = () => screen.getByTestId("save-design-name-rule");
    expect(rule().textContent).toBe("1 bis 80 Zeichen in einer Zeile. 80 / 80");
    expect(submitButton().disabled).toBe(false);
    fireEvent.change(field(), { target: { value: "😀".repeat(81) } });
    expect(rule().textContent).toBe("1 bis 80 Zeichen in einer Zeile. 81 / 80");
    expect(rule().className).toContain("zw-dialog-warning");
    expect(submitButton().disabled).toBe(true);
    fireEvent.submit(field().form!);
    expect(spies.onSaveAsNew).not.toHaveBeenCalled();
  });
});
