import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clickAndSettle } from "../../test/dom";
import { LanguageProvider, type Language } from "../../i18n";
import { FakeTransport, failWithKind } from "../../test/fakeTransport";
import { ForeignImportDialog, type ForeignImportDialogProps } from "./ForeignImportDialog";

let fake: FakeTransport;
const calls = (name: string) => fake.argsOf(name);
const click = clickAndSettle;

const note = (title: string, file: string) => ({ title, file_path: file, snippet: "rm -rf" });
const inspection = (patch: Record<string, unknown> = {}) => ({
  design: {},
  components: [],
  script_notes: [],
  warnings: [],
  source_name: "Nordlicht",
  is_valid: true,
  ...patch,
});

function mount(language: Language = "de") {
  const spies = { onClose: vi.fn(), onImported: vi.fn(), onError: vi.fn() };
  const props: ForeignImportDialogProps = { open: true, ...spies };
  const view = (p: ForeignImportDialogProps) => (
    <LanguageProvider initialLanguage={language}>
      <ForeignImportDialog {...p} />
    </LanguageProvider>
  );
  const { rerender } = render(view(props));
  return { ...spies, rerender: (p: Partial<ForeignImportDialogProps>) => rerender(view({ ...props, ...p })) };
}

const importButton = () => screen.getAllByRole("button").at(-1) as HTMLButtonElement;
const safety = () => screen.getByTestId("foreign-safety").textContent;

beforeEach(() => {
  fake = new FakeTransport().answer("pick_foreign_package_path_cmd", "/h/pkg.tar.gz").install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

describe("choosing and inspecting", () => {
  it("a cancelled chooser does nothing", async () => {
    fake.answer("pick_foreign_package_path_cmd", null);
    mount();
    await click(screen.getByRole("button", { name: "Paket wählen …" }));
    expect(fake.names()).toEqual(["pick_foreign_package_path_cmd"]);
    expect(importButton().disabled).toBe(true);
  });

  it("two warnings and one script note show the count 3 and the note", async () => {
    fake.answer("inspect_foreign_package_cmd", inspection({ warnings: ["w1", "w2"], script_notes: [note("", "scripts/setup.sh")] }));
    mount();
    await click(screen.getByRole("button", { name: "Paket wählen …" }));
    expect(calls("inspect_foreign_package_cmd")).toEqual([{ packagePath: "/h/pkg.tar.gz" }]);
    expect(screen.getByTestId("foreign-path").textContent).toBe("Datei: /h/pkg.tar.gz");
    expect([screen.getByTestId("foreign-name").textContent, safety()]).toEqual(["Nordlicht", "Warnung (3)"]);
    expect(screen.getByTestId("foreign-script-note").textContent).toBe("Skript (wird nie ausgeführt): scripts/setup.sh · scripts/setup.sh");
    expect(importButton().disabled).toBe(false);
  });

  it.each([
    ["de", { warnings: ["w"] }, "Warnung (1)"],
    ["de", { warnings: ["w"], script_notes: [note("t", "f")] }, "Warnung (2)"],
    ["en", { script_notes: [note("t", "f")] }, "Warning (1)"],
    ["en", { warnings: ["a", "b"] }, "Warning (2)"],
    ["de", {}, "Unbedenklich"],
    ["en", {}, "Safe"],
    ["en", { is_valid: false, warnings: ["bad"] }, "Invalid package"],
  ] as const)("%s %j → %s", async (language, patch, text) => {
    fake.answer("inspect_foreign_package_cmd", inspection(patch));
    mount(language);
    await click(screen.getAllByRole("button")[1]);
    expect(safety()).toBe(text);
    expect(importButton().disabled).toBe("is_valid" in patch);
  });

  it("shows at most four warnings and four script notes, each note in English too", async () => {
    const notes = [1, 2, 3, 4, 5].map((i) => note(`Hook ${i}`, `s${i}.sh`));
    fake.answer("inspect_foreign_package_cmd", inspection({ warnings: ["1", "2", "3", "4", "5"], script_notes: notes, source_name: "" }));
    mount("en");
    await click(screen.getByRole("button", { name: "Choose package …" }));
    expect(screen.getAllByTestId("foreign-warning")).toHaveLength(4);
    expect(screen.getAllByTestId("foreign-script-note").map((n) => n.textContent)).toEqual(
      [1, 2, 3, 4].map((i) => `Script (never executed): Hook ${i} · s${i}.sh`),
    );
    expect([screen.getByTestId("foreign-name").textContent, safety()]).toEqual(["—", "Warning (10)"]);
  });

  it("a refused package clears path and inspection and goes to the error handling", async () => {
    fake.answer("inspect_foreign_package_cmd", inspection());
    const spies = mount();
    await click(screen.getByRole("button", { name: "Paket wählen …" }));
    fake.fail("inspect_foreign_package_cmd", failWithKind("security_violation", "entry ../x leaves the package"));
    await click(screen.getByRole("button", { name: "Paket wählen …" }));
    expect(spies.onError).toHaveBeenCalledTimes(1);
    expect([screen.queryByTestId("foreign-path"), screen.queryByTestId("foreign-safety")]).toEqual([null, null]);
    expect(importButton().disabled).toBe(true);
  });
});

describe("importing", () => {
  it("imports without a name override, reports and closes; opening again starts empty", async () => {
    fake.answer("inspect_foreign_package_cmd", inspection());
    const spies = mount();
    await click(screen.getByRole("button", { name: "Paket wählen …" }));
    await click(importButton());
    expect(calls("import_foreign_package_cmd")).toEqual([{ packagePath: "/h/pkg.tar.gz", nameOverride: null }]);
    expect(spies.onImported).toHaveBeenCalledWith("Design-Paket importiert.");
    expect(spies.onClose).toHaveBeenCalled();
    spies.rerender({ open: false });
    spies.rerender({ open: true });
    expect(screen.queryByTestId("foreign-path")).toBeNull();
  });
});
