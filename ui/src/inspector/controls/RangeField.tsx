import "./controls.css";
import { useState } from "react";
import { commitKeys } from "./fieldText";
import { clampRange, parseRangeText } from "./rules";

export interface RangeFieldProps {
  value: number;
  min: number;
  max: number;
  /** The number field's upper end; the slider's is `max`. */
  inputMax?: number;
  step?: number;
  unit?: string;
  ariaLabel: string;
  disabled?: boolean;
  /** `dragging` is true for slider movements and false for a value committed in the number field. */
  onChange: (value: number, dragging: boolean) => void;
}

/** A slider and a number field over one value; empty or non-numeric texts revert, never reach `onChange`. */
export function RangeField(props: RangeFieldProps) {
  const { min, max, ariaLabel, disabled, onChange, unit } = props;
  const inputMax = props.inputMax ?? max;
  const step = props.step ?? 1;
  const shown = clampRange(props.value, min, inputMax);
  const [focused, setFocused] = useState(false);
  const [text, setText] = useState(String(shown));

  const restore = () => setText(String(shown));
  const commit = () => {
    const typed = parseRangeText(text);
    if (typed === null) {
      restore();
      return;
    }
    const next = clampRange(typed, min, inputMax);
    setText(String(next));
    onChange(next, false);
  };

  return (
    <div className="zw-range-field">
      <input
        type="range"
        className="zw-range-slider"
        aria-label={ariaLabel}
        min={min}
        max={Math.max(max, shown)}
        step={step}
        value={shown}
        disabled={disabled}
        onChange={(event) => onChange(clampRange(Number(event.target.value), min, inputMax), true)}
      />
      <input
        type="number"
        className="zw-range-number"
        aria-label={unit ? `${ariaLabel} (${unit})` : ariaLabel}
        min={min}
        max={inputMax}
        step={step}
        value={focused ? text : String(shown)}
        disabled={disabled}
        onFocus={() => {
          setFocused(true);
          restore();
        }}
        onChange={(event) => setText(event.target.value)}
        onBlur={() => {
          commit();
          setFocused(false);
        }}
        onKeyDown={(event) => commitKeys(event, commit, restore, true)}
      />
      {unit ? <span className="zw-range-unit">{unit}</span> : null}
    </div>
  );
}
