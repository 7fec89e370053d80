import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, type Catalogue, type Language } from "../../i18n";
import { CATALOGUE } from "../../i18n";
import { SortableList, type SortableItem, type SortableListProps } from "./SortableList";

afterEach(cleanup);

const ITEMS: SortableItem[] = [
  { id: "os", label: "System", enabled: true },
  { id: "cpu", label: "Prozessor", enabled: false },
  { id: "break-1", label: "Block-Trenner", enabled: true, isSeparator: true, extra: <input aria-label="Titel des Blocks" defaultValue="Hardware" /> },
  { id: "break-2", label: "Block-Trenner 2", enabled: true, isSeparator: true },
  { id: "gpu", label: "Grafik", enabled: true },
];

function mount(patch: Partial<SortableListProps> = {}, language: Language = "de", catalogue?: Catalogue) {
  const spies = { onToggle: vi.fn(), onMove: vi.fn(), onReorder: vi.fn(), onRemove: vi.fn() };
  render(
    <LanguageProvider initialLanguage={language} catalogue={catalogue}>
      <SortableList items={ITEMS} ariaLabel="Zeilen" {...spies} {...patch} />
    </LanguageProvider>,
  );
  const rows = () => [...screen.getByRole("list", { name: "Zeilen" }).querySelectorAll("li")];
  return { ...spies, rows };
}

/** What the page's drag events carry, enough for the list's use. */
function transfer(carried = "") {
  const data: Record<string, string> = carried ? { "text/plain": carried } : {};
  return {
    data,
    effectAllowed: "",
    dropEffect: "",
    setData: (type: string, value: string) => void (data[type] = value),
    getData: (type: string) => data[type] ?? "",
  };
}

describe("SortableList rows", () => {
  it("draws switch or remove button, body and move buttons in order; first ▲ and last ▼ disabled", () => {
    const { rows } = mount();
    const drawn = rows().map((row) =>
      [...row.children].map((el) => el.getAttribute("aria-label") ?? el.getAttribute("title") ?? el.textContent),
    );
    expect(drawn[0]).toEqual(["Ziehen zum Sortieren", "System umschalten", "System", "System nach oben", "System nach unten"]);
    expect(drawn[2][1]).toBe("Block-Trenner entfernen");
    expect(drawn[3].slice(1, 3)).toEqual(["Block-Trenner 2 entfernen", "── Block-Trenner 2 ──"]);
    expect(screen.getByRole("button", { name: "Block-Trenner entfernen" }).textContent).toBe("×");
    expect(rows()[2].querySelector("input[aria-label='Titel des Blocks']")).not.toBeNull();
    expect(screen.getAllByRole("switch")).toHaveLength(3);
    const up = screen.getAllByRole("button", { name: /nach oben$/ }) as HTMLButtonElement[];
    const down = screen.getAllByRole("button", { name: /nach unten$/ }) as HTMLButtonElement[];
    expect(up.map((b) => b.disabled)).toEqual([true, false, false, false, false]);
    expect(down.map((b) => b.disabled)).toEqual([false, false, false, false, true]);
  });

  it("a separator without onRemove gets a switch like any row", () => {
    mount({ onRemove: undefined });
    expect(screen.queryByText("×")).toBeNull();
    expect(screen.getByRole("switch", { name: "Block-Trenner 2 umschalten" })).toBeTruthy();
  });

  it("hands on toggles, moves and removals with the row's id or index", () => {
    const spies = mount({}, "en");
    fireEvent.click(screen.getByRole("switch", { name: "Toggle Prozessor" }));
    fireEvent.click(screen.getByRole("button", { name: "Move Prozessor up" }));
    fireEvent.click(screen.getByRole("button", { name: "Move Prozessor down" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove Block-Trenner 2" }));
    fireEvent.click(screen.getByRole("button", { name: "Move System up" }));
    expect([spies.onToggle.mock.calls, spies.onMove.mock.calls, spies.onRemove.mock.calls]).toEqual([
      [["cpu", true]],
      [
        [1, -1],
        [1, 1],
      ],
      [[3]],
    ]);
  });

  it.each([
    ["without onReorder", { onReorder: undefined }],
    ["with a single row", { items: [ITEMS[0]] }],
  ])("no drag handle and no dragging %s", (_name, patch) => {
    const { rows } = mount(patch as Partial<SortableListProps>);
    expect(screen.queryByText("⋮⋮")).toBeNull();
    expect(rows()[0].getAttribute("draggable")).toBeNull();
  });

  it("the handle's tooltip is English in English and German when the key is missing", () => {
    mount({}, "en");
    expect(screen.getAllByText("⋮⋮")[0].getAttribute("title")).toBe("Drag to reorder");
    cleanup();
    const withoutKey = (texts: Catalogue["de"]) => ({ ...texts, controls: { ...texts.controls, dragToReorder: undefined as unknown as string } });
    mount({}, "en", { de: withoutKey(CATALOGUE.de), en: withoutKey(CATALOGUE.en) });
    expect(screen.getAllByText("⋮⋮")[0].getAttribute("title")).toBe("Ziehen zum Sortieren");
  });
});

describe("SortableList dragging", () => {
  it("carries the index, marks the row under it and reorders on drop; the end clears the marks", () => {
    const { rows, onReorder } = mount();
    const data = transfer();
    fireEvent.dragStart(rows()[0], { dataTransfer: data });
    expect([data.data["text/plain"], data.effectAllowed]).toEqual(["0", "move"]);
    fireEvent.dragOver(rows()[3], { dataTransfer: data });
    expect(rows().map((r) => r.getAttribute("data-drop"))).toEqual([null, null, null, "after", null]);
    fireEvent.drop(rows()[3], { dataTransfer: data });
    expect(onReorder.mock.calls).toEqual([[0, 3]]);
    fireEvent.dragStart(rows()[4], { dataTransfer: transfer() });
    fireEvent.dragOver(rows()[1], { dataTransfer: data });
    expect(rows()[1].getAttribute("data-drop")).toBe("before");
    fireEvent.dragEnd(rows()[4]);
    expect(rows().map((r) => r.getAttribute("data-drop"))).toEqual([null, null, null, null, null]);
  });

  it.each([
    ["a drop on itself", 2, "", 2, []],
    ["a drop carrying an index from outside", null, "4", 1, [[4, 1]]],
    ["a drop carrying no index", null, "", 1, []],
    ["a drop carrying an index outside the list", null, "9", 1, []],
  ])("%s", (_name, start, carried, target, reorders) => {
    const { rows, onReorder } = mount();
    const data = transfer(carried);
    if (start !== null) fireEvent.dragStart(rows()[start], { dataTransfer: data });
    fireEvent.dragOver(rows()[target], { dataTransfer: data });
    expect(rows()[target].getAttribute("data-drop")).toBe(start === target ? null : "before");
    fireEvent.drop(rows()[target], { dataTransfer: data });
    expect(onReorder.mock.calls).toEqual(reorders);
  });

  it("a drag begun in a separator's title field is cancelled and a later drop does nothing", () => {
    const { rows, onReorder } = mount();
    const data = transfer();
    const field = screen.getByLabelText("Titel des Blocks");
    expect(fireEvent.dragStart(field, { dataTransfer: data })).toBe(false);
    expect(data.data).toEqual({});
    fireEvent.drop(rows()[0], { dataTransfer: data });
    expect(onReorder).not.toHaveBeenCalled();
  });
});
