import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { buildWorkingDesign } from "../design/record";
import { LanguageProvider, type Language } from "../i18n";
import { WorkbenchController } from "../shell/controller";
import type { RootState } from "../shell/state";
import { settle } from "../test/dom";
import { FakeTransport } from "../test/fakeTransport";
import { KITTY_CAPS, fullView } from "../test/records";
import { BottomBar } from "./BottomBar";

let fake: FakeTransport;

function Bar({ controller }: { controller: WorkbenchController }) {
  return <BottomBar state={controller.state} controller={controller} actions={controller.actions} />;
}

function mount(patch: Partial<RootState> = {}, language: Language = "de") {
  const controller = new WorkbenchController(null);
  const design = buildWorkingDesign(fullView(), KITTY_CAPS, { id: "d", name: "D" });
  controller.store.set({ screen: "canvas", design, baseline: design, ...patch });
  const view = () => (
    <LanguageProvider initialLanguage={language}>
      <Bar controller={controller} />
    </LanguageProvider>
  );
  const result = render(view());
  controller.store.subscribe(() => result.rerender(view()));
  return controller;
}

const zone = (name: string, state: string) => ({ zone: name, state, drifted_files: [] });
const summary = () => screen.getByTestId("bottom-summary");

beforeEach(() => {
  fake = new FakeTransport().install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

describe("the bottom bar", () => {
  it.each([
    ["de", [], "Keine Änderungen"],
    ["de", [zone("window", "draft_changed"), zone("font", "in_sync")], "1 Bereich geändert"],
    ["de", [zone("window", "draft_changed"), zone("logo", "drifted"), zone("font", "in_sync")], "2 Bereiche geändert"],
    ["en", [], "No changes"],
    ["en", [zone("window", "drifted")], "1 section changed"],
    ["en", [zone("window", "drifted"), zone("prompt", "draft_changed")], "2 sections changed"],
  ] as const)("summary in %s for %j", (language, zones, text) => {
    mount({ syncZones: Object.fromEntries(zones.map((z) => [z.zone, z])) }, language);
    expect(summary().textContent).toBe(text);
    expect(summary().getAttribute("title")).toBe(text);
    expect([summary().getAttribute("role"), summary().getAttribute("aria-live")]).toEqual(["status", "polite"]);
  });

  it("undo and redo carry their labels and are disabled with nothing to step to", () => {
    mount();
    const undo = screen.getByTestId("btn-undo") as HTMLButtonElement;
    const redo = screen.getByTestId("btn-redo") as HTMLButtonElement;
    expect([undo.textContent, undo.getAttribute("aria-label"), undo.disabled]).toEqual(["↶ Rückgängig", "Rückgängig (Strg+Z)", true]);
    expect([redo.textContent, redo.getAttribute("aria-label"), redo.disabled]).toEqual(["↷ Wiederholen", "Wiederholen (Strg+Umschalt+Z)", true]);
  });

  it("undo is enabled once the history holds a step", () => {
    const c = mount();
    act(() => c.history.record(c.state.design));
    expect((screen.getByTestId("btn-undo") as HTMLButtonElement).disabled).toBe(false);
  });

  it("the menu lists the fifteen entries with separators in order; the sample-data item is a checkbox", () => {
    mount({ sampleData: true }, "en");
    expect(document.getElementById("btn-more-menu")?.textContent).toBe("More ▾");
    fireEvent.click(document.getElementById("btn-more-menu")!);
    const rows = [...document.getElementById("more-menu")!.children].map((el) =>
      el.getAttribute("role") === "separator" ? "–" : el.textContent,
    );
    expect(rows).toEqual([
      "Save as my template …",
      "Save state to timeline",
      "Export as .mirv",
      "Save as PNG",
      "–",
      "Starship / Fastfetch presets …",
      "Inspect design package …",
      "Tools & dependencies",
      "–",
      "Restore points & original state",
      "Disable single area …",
      "Restore original state",
      "System status",
      "Check for updates",
      "Open terminal to test",
      "☑ Sample data in preview",
      "–",
      "Open manual (browser, German)",
    ]);
    const sample = screen.getByTestId("more-sampleData");
    expect([sample.getAttribute("role"), sample.getAttribute("aria-checked")]).toEqual(["menuitemcheckbox", "true"]);
  });

  it("an entry closes the menu before its action: restore opens the restore confirmation, updates the checked status", async () => {
    const c = mount({ modal: "tools" });
    fireEvent.click(document.getElementById("btn-more-menu")!);
    fireEvent.click(screen.getByText("Ursprungszustand wiederherstellen"));
    expect(document.getElementById("more-menu")).toBeNull();
    expect([c.state.confirm, c.state.modal]).toEqual(["restore", null]);
    fireEvent.click(document.getElementById("btn-more-menu")!);
    fireEvent.click(screen.getByText("Nach Updates suchen"));
    expect([c.state.modal, c.state.statusCheckOnOpen, c.state.confirm]).toEqual(["status", true, null]);
    fireEvent.click(document.getElementById("btn-more-menu")!);
    fireEvent.click(screen.getByText("☐ Beispieldaten in der Vorschau"));
    expect(c.state.sampleData).toBe(true);
    fireEvent.click(document.getElementById("btn-more-menu")!);
    fireEvent.click(screen.getByText("Handbuch öffnen (Browser)"));
    await settle();
    expect(fake.argsOf("v2_open_manual")).toEqual([{ lang: "de", anchor: null }]);
  });

  it("Apply opens the apply confirmation", () => {
    const c = mount();
    const apply = document.getElementById("btn-apply-top")!;
    expect(apply.textContent).toBe("✓ Anwenden");
    fireEvent.click(apply);
    expect(c.state.confirm).toBe("apply");
  });
});
