import "./controls.css";
import type { KeyboardEvent } from "react";
import { groupFocusTarget } from "./rules";

export interface ChipOption {
  value: string;
  label: string;
  disabled?: boolean;
  title?: string;
}

export interface SegmentOption {
  value: string;
  label: string;
}

interface GroupProps {
  options: readonly ChipOption[];
  value: string;
  onChange: (value: string) => void;
  ariaLabel: string;
  disabled?: boolean;
  className: string;
  buttonClassName: string;
}

/** Arrow keys, Home and End move the focus among the group's enabled buttons; they never select. */
function moveFocus(event: KeyboardEvent<HTMLDivElement>, optionCount: number, disabled: boolean | undefined): void {
  if (disabled || optionCount < 2) return;
  const buttons = [...event.currentTarget.children].filter(
    (b): b is HTMLButtonElement => b instanceof HTMLButtonElement && !b.disabled,
  );
  const current = buttons.indexOf(document.activeElement as HTMLButtonElement);
  if (current < 0) return;
  const target = groupFocusTarget(event.key, current, buttons.length);
  if (target === null || target === current) return;
  event.preventDefault();
  buttons[target].focus();
}

function OptionGroup(props: GroupProps) {
  const { options, value, onChange, ariaLabel, disabled } = props;
  return (
    <div
      role="group"
      aria-label={ariaLabel}
      className={props.className}
      onKeyDown={(event) => moveFocus(event, options.length, disabled)}
    >
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          className={props.buttonClassName}
          aria-pressed={option.value === value}
          disabled={disabled || option.disabled === true}
          title={option.title}
          onClick={() => onChange(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

export interface ChipGroupProps {
  options: readonly ChipOption[];
  value: string;
  onChange: (value: string) => void;
  ariaLabel: string;
  disabled?: boolean;
}

export function ChipGroup(props: ChipGroupProps) {
  return <OptionGroup {...props} className="zw-chip-group" buttonClassName="zw-chip" />;
}

export interface SegmentedControlProps {
  options: readonly SegmentOption[];
  value: string;
  onChange: (value: string) => void;
  ariaLabel: string;
  disabled?: boolean;
}

/** Short exclusive choices: a chip group without per-option states or tooltips. */
export function SegmentedControl(props: SegmentedControlProps) {
  const options = props.options.map(({ value, label }) => ({ value, label }));
  return <OptionGroup {...props} options={options} className="zw-segmented" buttonClassName="zw-segment" />;
}
