import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ChipGroup, SegmentedControl, type ChipOption } from "./OptionGroup";

afterEach(cleanup);

const OPTIONS: ChipOption[] = [
  { value: "cover", label: "Füllen" },
  { value: "contain", label: "Einpassen", disabled: true, title: "Nicht bei diesem Terminal" },
  { value: "stretch", label: "Strecken" },
  { value: "tile", label: "Kacheln" },
];

function mount(kind: "chips" | "segments", options: ChipOption[] = OPTIONS, disabled = false) {
  const onChange = vi.fn();
  const props = { options, value: "stretch", onChange, ariaLabel: "Einpassung", disabled };
  render(kind === "chips" ? <ChipGroup {...props} /> : <SegmentedControl {...props} />);
  const button = (label: string) => screen.getByRole("button", { name: label }) as HTMLButtonElement;
  return { onChange, button, group: screen.getByRole("group", { name: "Einpassung" }) };
}

describe("ChipGroup", () => {
  it("presses the current option, disables and titles per option, hands on a click", () => {
    const { onChange, button } = mount("chips");
    expect(OPTIONS.map((o) => button(o.label).getAttribute("aria-pressed"))).toEqual(["false", "false", "true", "false"]);
    expect([button("Einpassen").disabled, button("Einpassen").title]).toEqual([true, "Nicht bei diesem Terminal"]);
    fireEvent.click(button("Kacheln"));
    fireEvent.click(button("Einpassen"));
    expect(onChange.mock.calls).toEqual([["tile"]]);
  });

  it("a disabled group disables every option", () => {
    const { button } = mount("chips", OPTIONS, true);
    expect(OPTIONS.map((o) => button(o.label).disabled)).toEqual([true, true, true, true]);
  });
});

describe("SegmentedControl", () => {
  it("knows no per-option state or tooltip", () => {
    const { onChange, button } = mount("segments");
    expect([button("Einpassen").disabled, button("Einpassen").title]).toEqual([false, ""]);
    fireEvent.click(button("Einpassen"));
    expect(onChange).toHaveBeenCalledWith("contain");
  });
});

describe.each(["chips", "segments"] as const)("group keys (%s)", (kind) => {
  // Chips skip the disabled "Einpassen"; segments have no disabled option.
  const enabledOrder = kind === "chips" ? ["Füllen", "Strecken", "Kacheln"] : ["Füllen", "Einpassen", "Strecken", "Kacheln"];
  const next = (from: string) => enabledOrder[(enabledOrder.indexOf(from) + 1) % enabledOrder.length];
  const previous = (from: string) => enabledOrder[(enabledOrder.indexOf(from) - 1 + enabledOrder.length) % enabledOrder.length];

  it.each([
    ["ArrowRight", "Füllen", next("Füllen")],
    ["ArrowDown", "Kacheln", "Füllen"],
    ["ArrowLeft", "Füllen", "Kacheln"],
    ["ArrowUp", "Strecken", previous("Strecken")],
    ["Home", "Kacheln", "Füllen"],
    ["End", "Füllen", "Kacheln"],
  ])("%s from %s focuses %s without selecting", (key, from, to) => {
    const { onChange, button } = mount(kind);
    button(from).focus();
    const notPrevented = fireEvent.keyDown(button(from), { key });
    expect([document.activeElement, notPrevented, onChange.mock.calls.length]).toEqual([button(to), false, 0]);
  });

  it("other keys, a disabled group and a single option move nothing", () => {
    const first = mount(kind);
    first.button("Füllen").focus();
    expect(fireEvent.keyDown(first.button("Füllen"), { key: "x" })).toBe(true);
    expect(document.activeElement).toBe(first.button("Füllen"));
    cleanup();
    const single = mount(kind, [OPTIONS[0]]);
    single.button("Füllen").focus();
    expect(fireEvent.keyDown(single.button("Füllen"), { key: "ArrowRight" })).toBe(true);
    cleanup();
    const off = mount(kind, OPTIONS, true);
    expect(fireEvent.keyDown(off.group, { key: "End" })).toBe(true);
  });
});
