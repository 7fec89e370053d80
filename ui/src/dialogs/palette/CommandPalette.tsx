// One field that finds a setting of the inspectors, an action of the program or a state of the
// draft timeline. Choosing closes the palette first and then runs what was chosen.
import { useEffect, useRef, useState } from "react";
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

function PaletteItem(props: { testId: string; label: string; hint: string; onChoose: () => void }) {
  return (
    <button type="button" className="zw-palette-item" data-testid={props.testId} onClick={props.onChoose}>
      <span className="zw-palette-label">{props.label}</span>
      <span className="zw-palette-hint">{props.hint}</span>
    </button>
  );
}

export function CommandPalette(props: CommandPaletteProps) {
  const { t, language } = useLanguage();
  const english = language.startsWith("en");
  const field = useRef<HTMLInputElement>(null);
  const [query, setQuery] = useState("");
  const [states, setStates] = useState<TimelineState[]>([]);
  const [diff, setDiff] = useState<DiffPanel | null>(null);
  const diffSeq = useRef(0);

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
        className="zw-palette-field"
        data-testid="palette-query"
        value={query}
        placeholder={t("palette.placeholder")}
        aria-label={t("palette.searchAria")}
        onChange={(event) => setQuery(event.target.value)}
      />
      <div className="zw-palette-list">
        {settings.map((row) => (
          <PaletteItem
            key={row.settingId}
            testId={`palette-setting-${row.settingId}`}
            label={english ? row.labelEn : row.labelDe}
            hint={(english ? row.zoneLabelEn : row.zoneLabelDe) + (row.advanced ? advanced : "")}
            onChoose={() => closeThen(() => props.onSelectSetting(row))}
          />
        ))}
        {actions.map((action) => (
          <PaletteItem
            key={action.id}
            testId={`palette-action-${action.id}`}
            label={actionLabel(action)}
            hint={"key" in action.hint ? t(action.hint.key) : action.hint.text}
            onChoose={() => closeThen(runners[action.id])}
          />
        ))}
        {shownStates.map((state) => (
          <div key={state.id} className="zw-palette-state" data-testid={`palette-state-${state.id}`}>
            <button
              type="button"
              className="zw-palette-item"
              onClick={() => closeThen(() => props.onLoadTimeline(state.id))}
            >
              {t("palette.loadTimeline", { time: displayTime(state.time, language), name: state.name })}
            </button>
            <button type="button" className="zw-palette-diff-button" onClick={() => void showDiff(state)}>
              Diff
            </button>
          </div>
        ))}
        {settings.length === 0 && actions.length === 0 && shownStates.length === 0 ? (
          <p className="zw-palette-empty">{t("palette.empty")}</p>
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
