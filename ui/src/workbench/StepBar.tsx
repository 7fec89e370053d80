import { useRef } from "react";
import { useLanguage } from "../i18n";
import { moveTabFocus, tabsIn } from "../inspector/tabKeys";
import type { StepEntry } from "./steps";
import { baseZone } from "./zones";

export interface StepBarProps {
  steps: readonly StepEntry[];
  activeZone: string | null;
  onSelectZone: (zone: string) => void;
  onRealTerminal: () => void;
}

/** The mark of a zone with changes against the baseline. */
export function ChangedDot() {
  const { t } = useLanguage();
  return (
    <span className="zw-step-dirty" role="img" aria-label={t("workbench.changed")} title={t("workbench.changedTitle")}>
      •
    </span>
  );
}

export function StepBar(props: StepBarProps) {
  const { t } = useLanguage();
  const list = useRef<HTMLDivElement>(null);
  const selected = baseZone(props.activeZone)?.id ?? null;
  return (
    <div className="zw-stepbar zw-dl-stepbar">
      <div
        ref={list}
        className="zw-stepbar-tabs"
        role="tablist"
        aria-label={t("workbench.stepsLabel")}
        onKeyDown={(e) => moveTabFocus(e, tabsIn(list.current))}
      >
        {props.steps.map((step, i) => (
          <button
            key={step.id}
            type="button"
            role="tab"
            data-step={step.id}
            aria-selected={selected === step.id}
            tabIndex={selected === step.id || (selected === null && i === 0) ? 0 : -1}
            className={selected === step.id ? "zw-step active" : "zw-step"}
            onClick={() => props.onSelectZone(step.id)}
          >
            <span className="zw-step-number">{i + 1}</span> <span className="zw-step-label">{step.label}</span>
            {step.dirty && <ChangedDot />}
          </button>
        ))}
      </div>
      <button
        type="button"
        className="zw-pill zw-real-terminal"
        aria-label={t("workbench.realTerminalLabel")}
        title={t("workbench.realTerminalTitle")}
        onClick={props.onRealTerminal}
      >
        {t("workbench.realTerminal")}
      </button>
    </div>
  );
}
