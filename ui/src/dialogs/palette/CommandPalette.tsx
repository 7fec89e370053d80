// One field that finds a setting of the inspectors, an action of the program or a state of the
// draft timeline. Choosing closes the palette first and then runs what was chosen.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { WorkbenchApi } from "../../bridge";
import { isObject, str } from "../../design/values";
import { useLanguage } from "../../i18n";
import { displayTime } from "../dateDisplay";
import { ModalDialog } from "../ModalDialog";
import {
  matchingActions,
  matchingStates,
  searchSettings,
  timelineStates,
  type PaletteAction,
  type PaletteActionId,
  type TimelineState,
} from "./search";
import type { SettingsIndexRow } from "./settingsIndex";

export interface CommandPaletteProps {
  open: boolean;
  terminalId: string;
  hasDesign: boolean;
  onClose: () => void;
  onGallery: () => void;
  onStatus: () => void;
  onTools: () => void;
  onBackup: () => void;
  onPresets: () => void;
  onSave: () => void;
  onMarkTimeline: () => void;
  onExport: () => void;
  onLoadTimeline: (snapshotId: string) => void;
  onSelectSetting: (row: SettingsIndexRow) => void;
  onHandbook: () => void;
  onDisableArea: () => void;
}

interface DiffPanel {
  title: string;
  lines: string[];
}

function lineKind(line: string): "added" | "removed" | "hunk" {
  if (line.startsWith("+")) return "added";
  if (line.startsWith("-")) return "removed";
  return "hunk";
}

/** One result; the focus stays in the field, which names the active result to assistive technology. */
interface OptionProps {
  id: string;
  active: boolean;
  onChoose: () => void;
  onPoint: () => void;
}

function optionProps(props: OptionProps) {
  return {
    type: "button" as const,
    role: "option",
    id: props.id,
    tabIndex: -1,
    "aria-selected": props.active,
    className: props.active ? "zw-palette-item active" : "zw-palette-item",
    onClick: props.onChoose,
    onMouseMove: props.onPoint,
    // A click keeps the focus in the field.
    onMouseDown: (event: { preventDefault: () => void }) => event.preventDefault(),
  };
}

function PaletteItem(props: OptionProps & { testId: string; label: string; hint: string }) {
  return (
    <button {...optionProps(props)} data-testid={props.testId}>
      <span className="zw-palette-label">{props.label}</span>
      <span className="zw-palette-hint">{props.hint}</span>
    </button>
  );
}

/** The next active result for a key, or null when the key does not move it. */
export function movedOption(key: string, active: number, count: number): number | null {
  if (count === 0) return null;
  if (key === "ArrowDown") return (active + 1) % count;
  if (key === "ArrowUp") return (active - 1 + count) % count;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}

export function CommandPalette(props: CommandPaletteProps) {
  const { t, language } = useLanguage();
  const english = language.startsWith("en");
  const field = useRef<HTMLInputElement>(null);
  const [query, setQuery] = useState("");
  const [states, setStates] = useState<TimelineState[]>([]);
  const [diff, setDiff] = useState<DiffPanel | null>(null);
  const [active, setActive] = useState(0);
  const diffSeq = useRef(0);
  const listId = useId();
  const optionId = (index: number) => `${listId}-option-${index}`;

  useEffect(() => {
    if (!props.open) return;
    let cancelled = false;
    setQuery("");
    WorkbenchApi.listTimelineSnapshots().then(
      (reply) => !cancelled && setStates(timelineStates(reply)),
      () => !cancelled && setStates([]),
    );
    return () => {
      cancelled = true;
      ++diffSeq.current;
      setQuery("");
      setStates([]);
      setDiff(null);
    };
  }, [props.open]);

  const runners: Record<PaletteActionId, () => void> = {
    gallery: props.onGallery,
    save: props.onSave,
    "save-tl": props.onMarkTimeline,
    export: props.onExport,
    presets: props.onPresets,
    status: props.onStatus,
    tools: props.onTools,
    backup: props.onBackup,
    manual: props.onHandbook,
    "disable-area": props.onDisableArea,
  };
  const closeThen = (run: () => void) => {
    props.onClose();
    run();
  };

  const showDiff = async (state: TimelineState) => {
    const seq = ++diffSeq.current;
    try {
      const reply = await WorkbenchApi.previewDiff(props.terminalId, state.id);
      if (seq !== diffSeq.current) return;
      const r = isObject(reply) ? reply : {};
      setDiff({
        title: str(r.target_path) ?? props.terminalId,
        lines: Array.isArray(r.lines) ? r.lines.map(String) : [],
      });
    } catch {
      if (seq === diffSeq.current) setDiff(null);
    }
  };

  const actionLabel = (a: PaletteAction) => t(a.labelKey);
  const settings = props.hasDesign ? searchSettings(query) : [];
  const actions = matchingActions(query, props.hasDesign, actionLabel);
  const shownStates = props.hasDesign ? matchingStates(query, states) : [];
  const advanced = english ? " · Advanced" : " · Erweitert";

  // Every result in the order shown, each with what choosing it runs.
  const choices: (() => void)[] = [
    ...settings.map((row) => () => closeThen(() => props.onSelectSetting(row))),
    ...actions.map((action) => () => closeThen(runners[action.id])),
    ...shownStates.map((state) => () => closeThen(() => props.onLoadTimeline(state.id))),
  ];
  const current = choices.length === 0 ? -1 : Math.min(active, choices.length - 1);
  const option = (index: number) => ({
    id: optionId(index),
    active: index === current,
    onChoose: choices[index],
    onPoint: () => setActive(index),
  });

  useEffect(() => {
    if (current >= 0) document.getElementById(optionId(current))?.scrollIntoView?.({ block: "nearest" });
  });

  const onFieldKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      if (current < 0) return;
      event.preventDefault();
      choices[current]();
      return;
    }
    const next = movedOption(event.key, current, choices.length);
    if (next === null) return;
    event.preventDefault();
    setActive(next);
  };

  return (
    <ModalDialog
      open={props.open}
      title={t("palette.title")}
      onClose={props.onClose}
      testId="command-palette"
      className="zw-palette"
      initialFocus={field}
    >
      <input
        ref={field}
        type="text"
        role="combobox"
        aria-expanded={choices.length > 0}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={current >= 0 ? optionId(current) : undefined}
        className="zw-palette-field"
        data-testid="palette-query"
        value={query}
        placeholder={t("palette.placeholder")}
        aria-label={t("palette.searchAria")}
        onChange={(event) => {
          setQuery(event.target.value);
          setActive(0);
        }}
        onKeyDown={onFieldKey}
      />
      <div id={listId} className="zw-palette-list" role="listbox" aria-label={t("palette.title")}>
        {settings.map((row, i) => (
          <PaletteItem
            {...option(i)}
            key={row.settingId}
            testId={`palette-setting-${row.settingId}`}
            label={english ? row.labelEn : row.labelDe}
            hint={(english ? row.zoneLabelEn : row.zoneLabelDe) + (row.advanced ? advanced : "")}
          />
        ))}
        {actions.map((action, i) => (
          <PaletteItem
            {...option(settings.length + i)}
            key={action.id}
            testId={`palette-action-${action.id}`}
            label={actionLabel(action)}
            hint={"key" in action.hint ? t(action.hint.key) : action.hint.text}
          />
        ))}
        {shownStates.map((state, i) => (
          <div key={state.id} role="none" className="zw-palette-state" data-testid={`palette-state-${state.id}`}>
            <button {...optionProps(option(settings.length + actions.length + i))}>
              {t("palette.loadTimeline", { time: displayTime(state.time, language), name: state.name })}
            </button>
            <button type="button" className="zw-palette-diff-button" onClick={() => void showDiff(state)}>
              Diff
            </button>
          </div>
        ))}
        {choices.length === 0 ? (
          <p className="zw-palette-empty" role="none">
            {t("palette.empty")}
          </p>
        ) : null}
      </div>
      {diff ? (
        <section className="zw-palette-diff" data-testid="palette-diff">
          <div className="zw-palette-diff-head">
            <strong>{"Diff: " + diff.title}</strong>
            <button type="button" onClick={() => setDiff(null)}>
              {t("dialog.close")}
            </button>
          </div>
          <pre className="zw-diff-lines">
            {diff.lines.map((line, i) => (
              <div key={i} className={`zw-diff-line zw-diff-${lineKind(line)}`} data-kind={lineKind(line)}>
                {line}
              </div>
            ))}
          </pre>
        </section>
      ) : null}
    </ModalDialog>
  );
}
