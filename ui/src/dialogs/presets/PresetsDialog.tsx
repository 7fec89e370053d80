import "../systemDialogs.css";
import "../designDialogs.css";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { SystemApi, WorkbenchApi } from "../../bridge";
import { fastfetchArgs, FETCH_ITEM_LIMIT, type WorkingDesign } from "../../design";
import { useLanguage } from "../../i18n";
import { useEntryDrop } from "../entryDropGuard";
import { ModalDialog } from "../ModalDialog";
import { useDialogWork } from "../useDialogWork";
import { asciiLogoText, fastfetchModules, presetNames, starshipAddNewline, starshipSegments } from "./rules";

export interface PresetsDialogProps {
  open: boolean;
  design: WorkingDesign | null;
  onClose: () => void;
  /** Something went into the draft: the shell reads it again and shows the message. */
  onImported: (message: string) => void | Promise<void>;
  onError: (error: unknown) => void;
}

type Tab = "starship" | "fastfetch" | "ascii";
const TABS: ReadonlyArray<readonly [Tab, string]> = [
  ["starship", "presets.tabStarship"],
  ["fastfetch", "presets.tabFastfetch"],
  ["ascii", "presets.tabAscii"],
];

export function PresetsDialog(props: PresetsDialogProps) {
  const { t } = useLanguage();
  // Stays mounted while closed, so the last chosen tab is the one shown next time.
  const [tab, setTab] = useState<Tab>("starship");
  const [starship, setStarship] = useState<string[]>([]);
  const [fastfetch, setFastfetch] = useState<string[]>([]);
  const [art, setArt] = useState("");
  const { act, begin, current, working } = useDialogWork(props.onError);
  const confirmDrop = useEntryDrop();
  const tabRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    const seq = begin();
    if (!props.open) return;
    void Promise.all([
      SystemApi.listStarshipPresets().catch(() => null),
      SystemApi.listFastfetchPresets().catch(() => null),
    ]).then(([s, f]) => {
      if (!current(seq)) return;
      setStarship(presetNames(s));
      setFastfetch(presetNames(f));
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open]);

  const finish = async (message: string) => {
    latest.current.onClose();
    await latest.current.onImported(message);
  };

  const loadStarship = (name: string) =>
    act(async (seq) => {
      const reply = await SystemApi.importStarshipPreset(name);
      if (!current(seq)) return;
      const segments = starshipSegments(reply);
      if (segments.length > 0) await WorkbenchApi.saveDraftPrompt(segments);
      const addNewline = starshipAddNewline(reply);
      if (addNewline !== null) await WorkbenchApi.saveDraftPromptOptions(addNewline, null, null);
      if (current(seq)) await finish(t("presets.starshipLoaded", { id: name }));
    }, true);

  const loadFastfetch = (name: string) =>
    act(async (seq) => {
      const design = latest.current.design;
      if (!design) return;
      const reply = await SystemApi.importFastfetchPreset(name);
      if (!current(seq)) return;
      const modules = fastfetchModules(reply);
      if (modules.length === 0) throw new Error(t("presets.fastfetchEmpty", { id: name }));
      if (!(await confirmDrop(design)) || !current(seq)) return;
      await WorkbenchApi.saveDraftFastfetch(fastfetchArgs(design, { showSysinfo: true, sysinfoModules: modules }));
      if (current(seq)) await finish(t("presets.fastfetchLoaded", { id: name }));
    }, true);

  const takeArt = () =>
    act(async (seq) => {
      const design = latest.current.design;
      if (!design || art.trim() === "") return;
      const reply = await SystemApi.importAsciiArt(art);
      if (!current(seq)) return;
      const logoText = asciiLogoText(reply, art);
      if (!(await confirmDrop(design)) || !current(seq)) return;
      await WorkbenchApi.saveDraftFastfetch(fastfetchArgs(design, { showLogo: true, logoStyle: "custom", logoText }));
      if (current(seq)) await finish(t("presets.asciiTaken"));
    }, true);

  const onTabKey = (event: KeyboardEvent, index: number) => {
    let next: number | null = null;
    if (event.key === "ArrowRight") next = (index + 1) % TABS.length;
    else if (event.key === "ArrowLeft") next = (index - 1 + TABS.length) % TABS.length;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = TABS.length - 1;
    if (next === null) return;
    event.preventDefault();
    tabRefs.current[next]?.focus();
  };

  const hasDesign = props.design !== null;
  const overLimit = props.design?.fetchEntriesOverLimit ?? null;
  return (
    <ModalDialog open={props.open} title={t("presets.title")} onClose={props.onClose} testId="presets-dialog">
      <div className="zw-tabs" role="tablist" aria-label={t("presets.tabsLabel")}>
        {TABS.map(([key, text], index) => (
          <button
            key={key}
            ref={(el) => {
              tabRefs.current[index] = el;
            }}
            type="button"
            role="tab"
            aria-selected={tab === key}
            tabIndex={tab === key ? 0 : -1}
            className={tab === key ? "zw-tab active" : "zw-tab"}
            onClick={() => setTab(key)}
            onKeyDown={(event) => onTabKey(event, index)}
          >
            {t(text)}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="zw-presets-panel" data-testid={`presets-panel-${tab}`}>
        {tab === "starship" ? (
          <PresetList names={starship} empty={t("presets.noStarship")} disabled={working} onLoad={(n) => void loadStarship(n)} />
        ) : tab === "fastfetch" ? (
          <>
            {!hasDesign ? <p className="zw-dialog-hint">{t("presets.needDraftFastfetch")}</p> : null}
            {overLimit !== null ? (
              // A preset's rows replace the design's, which holds only so many of the user's.
              <p className="zw-dialog-hint" data-testid="presets-entries-over-limit">
                {t("sysinfoZone.entriesOverLimit", { count: overLimit, total: FETCH_ITEM_LIMIT })}
              </p>
            ) : null}
            <PresetList
              names={fastfetch}
              empty={t("presets.noFastfetch")}
              disabled={working || !hasDesign}
              onLoad={(n) => void loadFastfetch(n)}
            />
          </>
        ) : (
          <>
            {!hasDesign ? <p className="zw-dialog-hint">{t("presets.needDraftAscii")}</p> : null}
            <textarea
              className="zw-ascii-input"
              aria-label={t("presets.tabAscii")}
              placeholder={t("presets.asciiPlaceholder")}
              value={art}
              rows={10}
              onChange={(event) => setArt(event.target.value)}
            />
            <div className="zw-dialog-buttons">
              <button
                type="button"
                className="zw-btn zw-btn-primary"
                disabled={!hasDesign || art.trim() === "" || working}
                onClick={() => void takeArt()}
              >
                {t("presets.useAsLogo")}
              </button>
            </div>
          </>
        )}
      </div>
    </ModalDialog>
  );
}

function PresetList(props: { names: string[]; empty: string; disabled: boolean; onLoad: (name: string) => void }) {
  const { t } = useLanguage();
  if (props.names.length === 0) return <p className="zw-dialog-hint">{props.empty}</p>;
  return (
    <ul className="zw-preset-list">
      {props.names.map((name) => (
        <li key={name} className="zw-preset-item" data-preset={name}>
          <span>{name}</span>
          <button type="button" className="zw-btn" disabled={props.disabled} onClick={() => props.onLoad(name)}>
            {t("presets.load")}
          </button>
        </li>
      ))}
    </ul>
  );
}
