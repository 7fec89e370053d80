import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, type Language } from "../../i18n";
import { Button } from "./Button";
import { ColorField, type ColorFieldProps } from "./ColorField";
import { CommitInput } from "./CommitInput";
import { RangeField, type RangeFieldProps } from "./RangeField";
import { ToggleSwitch } from "./ToggleSwitch";

afterEach(cleanup);

const inLanguage = (node: React.ReactNode, language: Language = "de") => (
  <LanguageProvider initialLanguage={language}>{node}</LanguageProvider>
);

/** Catches what reaches the page level, where Escape would close the inspector. */
function pageEscapes() {
  const seen = vi.fn();
  const listener = (event: KeyboardEvent) => event.key === "Escape" && seen();
  window.addEventListener("keydown", listener);
  return { seen, stop: () => window.removeEventListener("keydown", listener) };
}

describe("ColorField", () => {
  function mount(patch: Partial<ColorFieldProps> = {}, language: Language = "de") {
    const onChange = vi.fn();
    const props: ColorFieldProps = { value: "#112233", onChange, ariaLabel: "Hintergrund", ...patch };
    const view = render(inLanguage(<ColorField {...props} />, language));
    const hex = () => screen.getByLabelText("Hintergrund (Hex)") as HTMLInputElement;
    const picker = () => screen.getByLabelText("Hintergrund") as HTMLInputElement;
    return { onChange, hex, picker, rerender: (p: Partial<ColorFieldProps>) => view.rerender(inLanguage(<ColorField {...props} {...p} />, language)) };
  }

  it.each([
    ["six digits without '#' in capitals", "ABCDEF", ["#abcdef"]],
    ["'#' and mixed case with spaces", " #A1b2C3 ", ["#a1b2c3"]],
    ["the current colour in capitals", "#112233".toUpperCase(), []],
    ["three digits", "fff", []],
    ["seven digits", "#1234567", []],
    ["a colour name", "red", []],
    ["an empty text", "", []],
  ])("typing %s hands on %j at once", (_name, typed, handed) => {
    const { onChange, hex } = mount();
    fireEvent.change(hex(), { target: { value: typed } });
    expect(onChange.mock.calls.map(([c]) => c)).toEqual(handed);
    expect(hex().value).toBe(typed);
  });

  it.each([
    ["Enter", "fff", "#112233", []],
    ["Enter", "AbCdEf", "#abcdef", ["#abcdef"]],
    ["blur", "#ZZZZZZ", "#112233", []],
    ["blur", "  445566 ", "#445566", ["#445566"]],
    ["blur", "#112233", "#112233", []],
  ])("committing with %s: %j shows %j", (how, typed, shown, handed) => {
    const { onChange, hex } = mount();
    fireEvent.change(hex(), { target: { value: typed } });
    onChange.mockClear();
    if (how === "Enter") fireEvent.keyDown(hex(), { key: "Enter" });
    else fireEvent.blur(hex());
    expect(hex().value).toBe(shown);
    expect(onChange.mock.calls.map(([c]) => c)).toEqual(handed);
  });

  it("Escape puts the value back and goes no further than the field", () => {
    const page = pageEscapes();
    const { onChange, hex } = mount();
    fireEvent.change(hex(), { target: { value: "12" } });
    fireEvent.keyDown(hex(), { key: "Escape" });
    page.stop();
    expect([hex().value, onChange.mock.calls.length, page.seen.mock.calls.length]).toEqual(["#112233", 0, 0]);
  });

  it("follows a new value, and the picker shows it or black when it is no colour", () => {
    const { hex, picker, rerender } = mount({ value: "#AABBCC" });
    expect([hex().value, picker().value]).toEqual(["#AABBCC", "#aabbcc"]);
    fireEvent.change(hex(), { target: { value: "12" } });
    rerender({ value: "" });
    expect([hex().value, picker().value]).toEqual(["", "#000000"]);
    rerender({ value: "#fff" });
    expect(picker().value).toBe("#000000");
  });

  it("hands on each picker change in lower case", () => {
    const { onChange, picker } = mount();
    fireEvent.change(picker(), { target: { value: "#a0b0c0" } });
    expect(onChange).toHaveBeenCalledWith("#a0b0c0");
  });

  it.each([
    ["de", "Farbvorschläge für Hintergrund", "Farbe #FFFFFF wählen", "Farbe #ffffff wählen"],
    ["en", "Color suggestions for Hintergrund", "Pick color #FFFFFF", "Pick color #ffffff"],
  ] as const)("suggestions: two spellings of white, an empty text and a name give two swatches (%s)", (language, row, upper, lower) => {
    const { onChange } = mount({ suggestions: ["#FFFFFF", "#ffffff", "", "red"] }, language);
    const group = screen.getByRole("group", { name: row });
    expect([...group.querySelectorAll("button")].map((b) => b.getAttribute("aria-label"))).toEqual([upper, lower]);
    fireEvent.click(screen.getByRole("button", { name: upper }));
    expect(onChange).toHaveBeenCalledWith("#ffffff");
  });

  it("nine valid suggestions give eight swatches; none gives no row", () => {
    const nine = Array.from({ length: 9 }, (_, i) => `#00000${i + 1}`);
    mount({ suggestions: nine });
    expect(screen.getAllByRole("button")).toHaveLength(8);
    cleanup();
    mount({ suggestions: ["nope"] });
    expect(screen.queryByRole("group")).toBeNull();
  });

  it("disabled, it offers nothing to change", () => {
    const { hex, picker } = mount({ disabled: true, suggestions: ["#ffffff"] });
    expect([hex().disabled, picker().disabled, (screen.getByRole("button") as HTMLButtonElement).disabled]).toEqual([true, true, true]);
  });
});

describe("RangeField", () => {
  function Controlled(props: Omit<RangeFieldProps, "onChange" | "value"> & { start: number; spy: RangeFieldProps["onChange"] }) {
    const [value, setValue] = useState(props.start);
    return (
      <RangeField
        {...props}
        value={value}
        onChange={(next, dragging) => {
          props.spy(next, dragging);
          setValue(next);
        }}
      />
    );
  }
  function mount(patch: Partial<RangeFieldProps> & { start?: number } = {}) {
    const spy = vi.fn();
    render(<Controlled min={0} max={60} ariaLabel="Dauer" unit="s" start={2} {...patch} spy={spy} />);
    const field = screen.getByLabelText("Dauer (s)") as HTMLInputElement;
    const slider = screen.getByRole("slider", { name: "Dauer" }) as HTMLInputElement;
    return { spy, field, slider };
  }
  const typeAndCommit = (field: HTMLInputElement, text: string, how: "Enter" | "blur") => {
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: text } });
    if (how === "Enter") return fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.blur(field);
    return false;
  };

  it("with inputMax 3600 it takes 900 typed into the field, and the slider then reaches 900", () => {
    const { spy, field, slider } = mount({ inputMax: 3600 });
    expect([slider.max, field.max]).toEqual(["60", "3600"]);
    const notPrevented = typeAndCommit(field, "900", "Enter");
    expect(notPrevented).toBe(false);
    expect(spy.mock.calls).toEqual([[900, false]]);
    expect([slider.max, slider.value, field.value]).toEqual(["900", "900", "900"]);
  });

  it.each([
    ["below min", "-5", "blur", [[0, false]], "0"],
    ["above inputMax", "75", "Enter", [[60, false]], "60"],
    ["a fraction", "12.5", "Enter", [[12.5, false]], "12.5"],
    ["a cleared field", "", "blur", [], "2"],
    ["spaces only", "   ", "Enter", [], "2"],
  ] as const)("committing %s", (_name, text, how, handed, shown) => {
    const { spy, field } = mount();
    typeAndCommit(field, text, how);
    expect(spy.mock.calls).toEqual(handed);
    expect(field.value).toBe(shown);
  });

  it("hands on each slider movement, clamped, while dragging", () => {
    const { spy, slider, field } = mount({ min: 8, max: 72, start: 12 });
    fireEvent.change(slider, { target: { value: "20" } });
    fireEvent.change(slider, { target: { value: "21" } });
    expect(spy.mock.calls).toEqual([
      [20, true],
      [21, true],
    ]);
    expect(field.value).toBe("21");
  });

  it("keeps the typed text while focused, follows the value without focus; Escape restores and stops there", () => {
    const page = pageEscapes();
    const { spy, field, slider } = mount({ start: 10 });
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: "45" } });
    fireEvent.change(slider, { target: { value: "30" } });
    expect(field.value).toBe("45");
    fireEvent.keyDown(field, { key: "Escape" });
    page.stop();
    expect([field.value, page.seen.mock.calls.length]).toEqual(["30", 0]);
    spy.mockClear();
    fireEvent.blur(field);
    fireEvent.change(slider, { target: { value: "31" } });
    expect(field.value).toBe("31");
  });

  it("shows a stored value above max on the slider, and min for a value that is no number", () => {
    const stored = render(<RangeField value={90} min={0} max={60} inputMax={3600} ariaLabel="A" onChange={() => {}} />);
    expect((screen.getByRole("slider") as HTMLInputElement).max).toBe("90");
    stored.unmount();
    render(<RangeField value={Number.NaN} min={8} max={72} ariaLabel="B" onChange={() => {}} />);
    expect([(screen.getByRole("slider") as HTMLInputElement).value, (screen.getByLabelText("B", { selector: "input[type=number]" }) as HTMLInputElement).value]).toEqual(["8", "8"]);
  });

  it("carries the step and is disabled as a whole", () => {
    render(<RangeField value={1} min={0.5} max={3} step={0.25} ariaLabel="Tempo" unit="×" disabled onChange={() => {}} />);
    const slider = screen.getByRole("slider") as HTMLInputElement;
    const field = screen.getByLabelText("Tempo (×)") as HTMLInputElement;
    expect([slider.step, field.step, slider.disabled, field.disabled]).toEqual(["0.25", "0.25", true, true]);
    expect(screen.getByText("×")).toBeTruthy();
  });
});

describe("CommitInput", () => {
  function mount(value = "System") {
    const onCommit = vi.fn();
    const view = render(<CommitInput value={value} ariaLabel="Titel" placeholder="Titel …" maxLength={24} onCommit={onCommit} />);
    const field = screen.getByLabelText("Titel") as HTMLInputElement;
    return { onCommit, field, view };
  }

  it.each([
    ["Enter", "  Hardware ", ["Hardware"]],
    ["blur", "Hardware", ["Hardware"]],
    ["Enter", " System  ", []],
    ["blur", "", [""]],
  ])("on %s, %j commits %j", (how, typed, committed) => {
    const { onCommit, field } = mount();
    fireEvent.change(field, { target: { value: typed } });
    if (how === "Enter") fireEvent.keyDown(field, { key: "Enter" });
    else fireEvent.blur(field);
    expect(onCommit.mock.calls.map(([t]) => t)).toEqual(committed);
  });

  it("Escape restores the value and stops there; a new value replaces the text", () => {
    const page = pageEscapes();
    const { onCommit, field, view } = mount();
    fireEvent.change(field, { target: { value: "Neu" } });
    fireEvent.keyDown(field, { key: "Escape" });
    page.stop();
    expect([field.value, page.seen.mock.calls.length, onCommit.mock.calls.length]).toEqual(["System", 0, 0]);
    expect([field.maxLength, field.placeholder]).toEqual([24, "Titel …"]);
    fireEvent.change(field, { target: { value: "Halb" } });
    view.rerender(<CommitInput value="Netz" ariaLabel="Titel" onCommit={onCommit} />);
    expect(field.value).toBe("Netz");
  });
});

describe("ToggleSwitch and Button", () => {
  it.each([true, false])("a switch that is %s hands on the other state", (checked) => {
    const onChange = vi.fn();
    render(<ToggleSwitch checked={checked} onChange={onChange} ariaLabel="Logo anzeigen" />);
    const sw = screen.getByRole("switch", { name: "Logo anzeigen" });
    expect(sw.getAttribute("aria-checked")).toBe(String(checked));
    fireEvent.click(sw);
    expect(onChange).toHaveBeenCalledWith(!checked);
  });

  it("a disabled switch hands on nothing", () => {
    const onChange = vi.fn();
    render(<ToggleSwitch checked onChange={onChange} ariaLabel="X" disabled />);
    fireEvent.click(screen.getByRole("switch"));
    expect(onChange).not.toHaveBeenCalled();
  });

  it.each([
    [undefined, "zw-btn"],
    ["secondary", "zw-btn"],
    ["primary", "zw-btn primary"],
    ["quiet", "zw-btn quiet"],
  ] as const)("the %s button has the classes %j and is no submit button", (variant, classes) => {
    render(<Button variant={variant}>Los</Button>);
    const button = screen.getByRole("button", { name: "Los" }) as HTMLButtonElement;
    expect([button.className, button.type]).toEqual([classes, "button"]);
  });
});
