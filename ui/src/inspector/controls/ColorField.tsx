import "./controls.css";
import { useLanguage } from "../../i18n";
import { commitKeys, useFieldText } from "./fieldText";
import { colorSuggestions, normalizeColorText } from "./rules";

export interface ColorFieldProps {
  value: string;
  onChange: (colour: string) => void;
  ariaLabel: string;
  suggestions?: readonly string[];
  disabled?: boolean;
}

/** A colour picker and a hex field side by side, with suggestion swatches; hands on only valid colours. */
export function ColorField(props: ColorFieldProps) {
  const { t } = useLanguage();
  const { onChange, ariaLabel, disabled } = props;
  const value = typeof props.value === "string" ? props.value : "";
  const [text, setText] = useFieldText(value);
  const current = value.toLowerCase();
  const swatches = colorSuggestions(props.suggestions);

  const typed = (next: string) => {
    setText(next);
    const colour = normalizeColorText(next);
    if (colour !== null && colour !== current) onChange(colour);
  };
  const commit = () => {
    const colour = normalizeColorText(text);
    if (colour === null) {
      setText(value);
      return;
    }
    setText(colour);
    if (colour !== current) onChange(colour);
  };

  return (
    <div className="zw-color-field">
      <div className="zw-color-inputs">
        <input
          type="color"
          className="zw-color-picker"
          aria-label={ariaLabel}
          value={normalizeColorText(value) ?? "#000000"}
          disabled={disabled}
          onChange={(event) => onChange(event.target.value.toLowerCase())}
        />
        <input
          type="text"
          className="zw-color-hex"
          aria-label={t("controls.colorHex", { label: ariaLabel })}
          value={text}
          disabled={disabled}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => typed(event.target.value)}
          onBlur={commit}
          onKeyDown={(event) => commitKeys(event, commit, () => setText(value))}
        />
      </div>
      {swatches.length > 0 ? (
        <div className="zw-color-swatches" role="group" aria-label={t("controls.colorSuggestions", { label: ariaLabel })}>
          {swatches.map((hex) => (
            <button
              key={hex}
              type="button"
              className="zw-color-swatch"
              style={{ background: hex }}
              title={hex}
              aria-label={t("controls.pickColor", { hex })}
              disabled={disabled}
              onClick={() => onChange(hex.toLowerCase())}
            />
          ))}
        </div>
      ) : null}
    </div>
  );
}
