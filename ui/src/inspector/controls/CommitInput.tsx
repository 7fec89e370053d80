import "./controls.css";
import { commitKeys, useFieldText } from "./fieldText";

export interface CommitInputProps {
  value: string;
  placeholder?: string;
  ariaLabel: string;
  maxLength?: number;
  /** Receives the trimmed text on Enter or on leaving the field, when it differs from the trimmed value. */
  onCommit: (text: string) => void;
}

export function CommitInput(props: CommitInputProps) {
  const value = typeof props.value === "string" ? props.value : "";
  const [text, setText] = useFieldText(value);
  const commit = () => {
    const trimmed = text.trim();
    if (trimmed !== value.trim()) props.onCommit(trimmed);
  };
  return (
    <input
      type="text"
      className="zw-commit-input"
      value={text}
      placeholder={props.placeholder}
      aria-label={props.ariaLabel}
      maxLength={props.maxLength}
      onChange={(event) => setText(event.target.value)}
      onBlur={commit}
      onKeyDown={(event) => commitKeys(event, commit, () => setText(value))}
    />
  );
}
