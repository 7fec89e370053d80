import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, type Language } from "../i18n";
import { WorkbenchController } from "../shell/controller";
import type { RootState, SavedDesign } from "../shell/state";
import { settle } from "../test/dom";
import { FakeTransport } from "../test/fakeTransport";
import { SystemHub } from "./SystemHub";
import { ThemePairTile, type ThemePairTileProps } from "./ThemePairTile";

let fake: FakeTransport;

beforeEach(() => {
  fake = new FakeTransport().install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

const DESIGNS: SavedDesign[] = [
  { id: "a", name: "Tag" },
  { id: "b", name: "Nacht" },
];

function tile(patch: Partial<ThemePairTileProps> = {}, language: Language = "de") {
  const spies = { onSave: vi.fn(), onLoad: vi.fn() };
  const props: ThemePairTileProps = {
    themePair: { light_design_id: "a", dark_design_id: "gone", follow_system: true, detected_system_scheme: "dark" },
    myDesigns: DESIGNS,
    ...spies,
    ...patch,
  };
  const view = (p: ThemePairTileProps) => (
    <LanguageProvider initialLanguage={language}>
      <ThemePairTile {...p} />
    </LanguageProvider>
  );
  const { rerender } = render(view(props));
  return { ...spies, rerender: (p: Partial<ThemePairTileProps>) => rerender(view({ ...props, ...p })) };
}

const select = (side: "light" | "dark") => screen.getByTestId(`theme-pair-${side}`) as HTMLSelectElement;
const button = (label: string) => screen.getByText(label) as HTMLButtonElement;

describe("the light/dark tile", () => {
  it("starts from the pair without deleted ids and notes the deleted side", () => {
    tile();
    expect(document.getElementById("theme-pair-tile")).not.toBeNull();
    expect([select("light").value, select("dark").value]).toEqual(["a", ""]);
    expect([...select("dark").options].map((o) => o.textContent)).toEqual(["– keins –", "Tag", "Nacht"]);
    expect(screen.queryByTestId("theme-pair-light-missing")).toBeNull();
    expect(screen.getByTestId("theme-pair-dark-missing").textContent).toBe(
      "Das verknüpfte Design wurde gelöscht. Wähle ein anderes und speichere das Paar.",
    );
    expect(screen.getByText("System aktuell: Dunkel")).toBeTruthy();
    expect([button("Hell laden").disabled, button("Dunkel laden").disabled]).toEqual([false, true]);
  });

  it("saves the choices, an empty one as none, and the box", () => {
    const { onSave } = tile();
    fireEvent.change(select("light"), { target: { value: "" } });
    fireEvent.change(select("dark"), { target: { value: "b" } });
    fireEvent.click(screen.getByTestId("theme-pair-follow"));
    fireEvent.click(button("Paar speichern"));
    expect(onSave).toHaveBeenCalledWith(null, "b", false);
  });

  it("keeps changes until the pair or the designs change, then starts from the pair again", () => {
    const { rerender } = tile();
    fireEvent.change(select("dark"), { target: { value: "b" } });
    expect(select("dark").value).toBe("b");
    rerender({ myDesigns: [...DESIGNS, { id: "gone", name: "Wieder da" }] });
    expect(select("dark").value).toBe("gone");
    expect(screen.queryByTestId("theme-pair-dark-missing")).toBeNull();
  });

  it("loads a side; without designs it asks to save some first; badge texts in English", () => {
    const { onLoad, rerender } = tile({}, "en");
    fireEvent.click(button("Load light"));
    expect(onLoad).toHaveBeenCalledWith("light");
    expect(screen.getByText("System is currently: Dark")).toBeTruthy();
    rerender({ myDesigns: [], themePair: { detected_system_scheme: "light" } });
    expect(screen.getByText("Save some designs first to link a pair.")).toBeTruthy();
    expect(screen.getByText("System is currently: Light")).toBeTruthy();
    rerender({ themePair: null });
    expect(screen.getByText("System mode unknown")).toBeTruthy();
  });
});

describe("the system hub", () => {
  function hub(patch: Partial<RootState> = {}, language: Language = "de") {
    const controller = new WorkbenchController(null);
    controller.store.set({
      screen: "canvas",
      systemHubOpen: true,
      catalogue: { terminals: [{ id: "kitty", name: "Kitty", installed: true }] },
      ...patch,
    });
    const view = () => (
      <LanguageProvider initialLanguage={language}>
        <SystemHub state={controller.state} controller={controller} actions={controller.actions} />
      </LanguageProvider>
    );
    const result = render(view());
    controller.store.subscribe(() => result.rerender(view()));
    return controller;
  }

  it("is a region with four cards and the pair tile; back closes it", () => {
    const c = hub();
    expect(screen.getByRole("region", { name: "System & Schutz" })).toBeTruthy();
    const titles = [...document.querySelectorAll(".zw-hub-card h3")].map((h) => h.textContent);
    expect(titles).toEqual([
      "System & Adapter",
      "Ursprungszustand & Wiederherstellungspunkte",
      "Entwürfe & .mirv",
      "Bereiche, Datenschutz & Hilfe",
      "Hell/Dunkel-Paar",
    ]);
    const badges = [...document.querySelectorAll(".zw-hub-card .zw-hub-badge")].map((b) => b.textContent);
    expect(badges.slice(0, 4)).toEqual(["Kitty", "Ursprungszustand geschützt", "Deklarativ", "100 % lokal"]);
    fireEvent.click(screen.getByText("← Zurück zur Bühne"));
    expect(c.state.systemHubOpen).toBe(false);
  });

  it("the drafts badge counts changed zones; the sample button shows the flag; the buttons reach their actions", async () => {
    const c = hub(
      { syncZones: { window: { zone: "window", state: "draft_changed", drifted_files: [] }, logo: { zone: "logo", state: "drifted", drifted_files: [] } } },
      "en",
    );
    expect(screen.getByTestId("hub-card-drafts").querySelector(".zw-hub-badge")?.textContent).toBe("2 changed");
    fireEvent.click(screen.getByText("Sample data: off"));
    expect(screen.getByText("Sample data: on")).toBeTruthy();
    fireEvent.click(screen.getByText("Restore the original state"));
    expect(c.state.confirm).toBe("restore");
    fireEvent.click(screen.getByText("Check for updates"));
    expect([c.state.modal, c.state.statusCheckOnOpen]).toEqual(["status", true]);
    fireEvent.click(screen.getByText("Open manual"));
    await settle();
    expect(fake.argsOf("v2_open_manual")).toEqual([{ lang: "de", anchor: null }]);
  });
});
