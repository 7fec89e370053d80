// One setting of a zone inspector, found by its setting id (search, palette, pending settings).
import type { ReactNode } from "react";
import { ToggleSwitch } from "../inspector/controls";

export function Setting(props: { id: string; label?: string; children: ReactNode }) {
  return (
    <div className="zw-setting" data-setting-id={props.id}>
      {props.label !== undefined ? <div className="zw-setting-label">{props.label}</div> : null}
      {props.children}
    </div>
  );
}

/** A setting that is one labelled switch, with optional notes below it. */
export function SwitchSetting(props: {
  id: string;
  label: string;
  checked: boolean;
  onChange: (on: boolean) => void;
  ariaLabel?: string;
  children?: ReactNode;
}) {
  return (
    <Setting id={props.id}>
      <label className="zw-setting-row">
        <span>{props.label}</span>
        <ToggleSwitch checked={props.checked} ariaLabel={props.ariaLabel ?? props.label} onChange={props.onChange} />
      </label>
      {props.children}
    </Setting>
  );
}
