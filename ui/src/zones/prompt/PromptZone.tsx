// The prompt zone: starship's colours, separators, input character, segments and extras.
import { WorkbenchApi, type PromptDetails } from "../../bridge/workbenchApi";
import { zoneChanged } from "../../design";
import { useLanguage } from "../../i18n";
import { capabilityControls } from "../../inspector/capabilities";
import { InspectorFrame } from "../../inspector/InspectorFrame";
import {
  Button,
  ChipGroup,
  ColorField,
  CommitInput,
  RangeField,
  SegmentedControl,
  SortableList,
  ZoneFileImport,
} from "../../inspector/controls";
import { SymbolPicker } from "../../symbols";
import type { ZoneInspectorProps } from "../../workbench/zoneInspectorProps";
import { moveEntry, dragEntry } from "../sysinfo/lines";
import { presetColours, saveThenRefresh, zoneFrame } from "../shared";
import { Setting, SwitchSetting } from "../Setting";
import {
  INPUT_CHARACTERS,
  RIGHT_PROMPTS,
  SEPARATORS,
  SYMBOL_SUGGESTIONS,
  isSampleSegment,
  offeredSegments,
  resetSegColors,
  resetSegmentSymbols,
  sameColour,
  savedInputCharacter,
  segmentName,
  shownAccent,
  shownInputCharacter,
  withoutSegment,
} from "./segments";
import { SEGMENT_SAMPLES } from "../../design";

const RULE_TITLE_KEYS = new Set(["username", "hostname", "cmd_duration"]);


type DetailsChange = Partial<PromptDetails>;

export function PromptZone(props: ZoneInspectorProps) {
  const { t } = useLanguage();
  const { design, baseline } = props;
  const refresh = props.refreshDraft;
  const run = (save: () => Promise<unknown>) => void saveThenRefresh(save, refresh, props.onError);
  const details = (change: DetailsChange): PromptDetails => ({ twoLine: null, symbol: null, rules: null, segmentSymbols: null, ...change });
  const saveDetails = (change: DetailsChange) => run(() => WorkbenchApi.saveDraftPromptDetails(details(change)));
  const saveOptions = (addNewline: boolean | null, transient: boolean | null, separator: string | null) =>
    run(() => WorkbenchApi.saveDraftPromptOptions(addNewline, transient, separator));
  const saveSegments = (next: string[] | null) => {
    if (next === null || next.length === 0) return;
    run(() => WorkbenchApi.saveDraftPrompt(next));
  };
  const suggestions = [design.accent, design.logoColor, design.sysinfoColor, design.fg, ...presetColours(props.palettePresets)];
  const caps = capabilityControls(design, props.terminalName, [{ feature: "prompt_starship", label: t("promptZone.title") }], t);

  const segment = props.segmentId !== null && isSampleSegment(props.segmentId) ? props.segmentId : null;
  const symbol = shownInputCharacter(design.promptSymbol);
  const accent = shownAccent(design);
  const segmentColour = segment !== null ? design.segColors[segment] ?? design.accent : null;
  // A value picked as it is shown is no edit: nothing is saved, so the user's file keeps it.
  // A segment's colour goes alone, without the accent.
  const saveSegmentColour = (seg: string, c: string) => {
    if (!sameColour(c, segmentColour)) run(() => WorkbenchApi.saveDraftPromptColors(null, { [seg]: c }));
  };
  const saveAccent = (c: string) => {
    if (!sameColour(c, accent)) run(() => WorkbenchApi.saveDraftPromptColors(c, {}));
  };

  const basic = (
    <div className="zw-prompt-basic">
      {design.promptOwnFormat ? <p className="zw-inspector-note" data-testid="prompt-own-format">{t("promptZone.ownFormat")}</p> : null}
      {segment !== null ? (
        <Setting id="prompt.segmentColor" label={t("promptZone.segmentColor", { label: segmentName(t, segment) })}>
          <ColorField
            ariaLabel={t("promptZone.segmentColor", { label: segmentName(t, segment) })}
            value={segmentColour ?? design.accent}
            suggestions={suggestions}
            onChange={(c) => saveSegmentColour(segment, c)}
          />
        </Setting>
      ) : null}
      <Setting id="prompt.accentColor" label={t("promptZone.accentColor")}>
        <ColorField
          ariaLabel={t("promptZone.accentColor")}
          value={accent}
          suggestions={suggestions}
          onChange={saveAccent}
        />
      </Setting>
      <Setting id="prompt.separator" label={t("promptZone.separator")}>
        <ChipGroup
          ariaLabel={t("promptZone.separator")}
          options={SEPARATORS.map(([value, key]) => ({ value, label: t(`promptZone.${key}`) }))}
          value={design.separator}
          onChange={(v) => {
            if (v !== design.separator) saveOptions(null, null, v);
          }}
        />
      </Setting>
      <SwitchSetting id="prompt.twoLine" label={t("promptZone.twoLine")} checked={design.promptTwoLine} onChange={(v) => saveDetails({ twoLine: v })} />
      <Setting id="prompt.symbol" label={t("promptZone.symbol")}>
        <div className="zw-setting-row">
          <ChipGroup
            ariaLabel={t("promptZone.symbol")}
            options={INPUT_CHARACTERS.map((c) => ({ value: c, label: c }))}
            value={symbol}
            onChange={(c) => {
              if (c !== symbol) saveDetails({ symbol: savedInputCharacter(c) });
            }}
          />
          <CommitInput
            value={design.promptSymbol ?? ""}
            maxLength={16}
            placeholder="❯"
            ariaLabel={t("promptZone.ownSymbol")}
            onCommit={(text) => saveDetails({ symbol: text })}
          />
          <SymbolPicker label={t("promptZone.symbol")} onPick={(glyph) => saveDetails({ symbol: glyph })} />
        </div>
      </Setting>
    </div>
  );

  const offered = offeredSegments(props.starshipModules).filter((id) => !design.segments.includes(id));
  const rules = design.promptRules;
  const advanced = (
    <div className="zw-prompt-advanced">
      <Setting id="prompt.segments" label={t("promptZone.segments")}>
        <SortableList
          ariaLabel={t("promptZone.segments")}
          items={design.segments.map((id) => ({ id, label: segmentName(t, id), enabled: true }))}
          onToggle={(id, enabled) => {
            if (!enabled) saveSegments(withoutSegment(design.segments, id));
          }}
          onMove={(index, direction) => saveSegments(moveEntry(design.segments, index, direction))}
          onReorder={(from, to) => saveSegments(dragEntry(design.segments, from, to))}
        />
        {offered.length > 0 ? (
          <div role="group" aria-label={t("promptZone.addSegment")} className="zw-setting-row">
            {offered.map((id) => (
              <Button key={id} variant="quiet" data-segment={id} onClick={() => saveSegments([...design.segments, id])}>
                {"+ " + segmentName(t, id)}
              </Button>
            ))}
          </div>
        ) : null}
        {design.protectedModules.length > 0 ? (
          <p className="zw-inspector-note">{`${t("promptZone.protectedNote")} ${design.protectedModules.join(", ")}`}</p>
        ) : null}
      </Setting>
      {design.segments.length > 0 ? (
        <Setting id="prompt.segmentSymbols" label={t("promptZone.segmentSymbols")}>
          <p className="zw-inspector-note">{t("promptZone.segmentSymbolsHint")}</p>
          {design.segments.map((id) => {
            const label = segmentName(t, id);
            const current = design.segmentSymbols[id] ?? "";
            const saveSymbol = (value: string) => saveDetails({ segmentSymbols: { [id]: value } });
            return (
              <div className="zw-setting-row" key={id} data-segment-symbols={id}>
                <span>{label}</span>
                <span role="group" aria-label={t("promptZone.segmentSymbolChoices", { label })}>
                {(SYMBOL_SUGGESTIONS[id] ?? []).map((glyph) => (
                  <button
                    key={glyph}
                    type="button"
                    className="zw-chip"
                    aria-pressed={glyph === current}
                    aria-label={t("promptZone.useSymbol", { symbol: glyph, label })}
                    onClick={() => saveSymbol(glyph)}
                  >
                    {glyph}
                  </button>
                ))}
                </span>
                <CommitInput
                  value={current}
                  maxLength={16}
                  placeholder={SEGMENT_SAMPLES[id]?.icon}
                  ariaLabel={t("promptZone.segmentSymbolAria", { label })}
                  onCommit={saveSymbol}
                />
                <SymbolPicker label={label} onPick={saveSymbol} />
                {current !== "" ? (
                  <button type="button" aria-label={t("promptZone.resetSegmentSymbol", { label })} onClick={() => saveSymbol("")}>
                    ×
                  </button>
                ) : null}
              </div>
            );
          })}
        </Setting>
      ) : null}
      {rules.length > 0 ? (
        <Setting id="prompt.rules" label={t("promptZone.rules")}>
          {rules.map((rule) => {
            const module = String(rule.module ?? "");
            const title = RULE_TITLE_KEYS.has(module) ? t(`promptZone.rule_${module}`) : module;
            if (module === "cmd_duration") {
              const seconds = typeof rule.min_seconds === "number" ? rule.min_seconds : 2;
              return (
                <div key={module} data-rule={module}>
                  <span>{title}</span>
                  <RangeField
                    ariaLabel={title}
                    value={seconds}
                    min={0}
                    max={60}
                    inputMax={3600}
                    unit="s"
                    onChange={(v) => saveDetails({ rules: [{ module, show: null, min_seconds: v }] })}
                  />
                </div>
              );
            }
            return (
              <div key={module} data-rule={module}>
                <span>{title}</span>
                <SegmentedControl
                  ariaLabel={title}
                  options={[
                    { value: "auto", label: t(module === "username" ? "promptZone.ruleAutoUser" : "promptZone.ruleAuto") },
                    { value: "always", label: t("promptZone.ruleAlways") },
                  ]}
                  value={rule.show === "always" ? "always" : "auto"}
                  onChange={(v) => saveDetails({ rules: [{ module, show: v, min_seconds: null }] })}
                />
              </div>
            );
          })}
        </Setting>
      ) : null}
      <SwitchSetting id="prompt.addNewline" label={t("promptZone.addNewline")} checked={design.addNewline} onChange={(v) => saveOptions(v, null, null)} />
      <SwitchSetting id="prompt.transient" label={t("promptZone.transient")} checked={design.transient} onChange={(v) => saveOptions(null, v, null)} />
      <SwitchSetting id="prompt.shortDir" label={t("promptZone.shortDir")} checked={design.shortDir} onChange={(v) => saveDetails({ shortDir: v })} />
      <Setting id="prompt.rightPrompt" label={t("promptZone.rightPrompt")}>
        <ChipGroup
          ariaLabel={t("promptZone.rightPrompt")}
          options={[
            { value: "", label: t("promptZone.rightPromptOff") },
            ...RIGHT_PROMPTS.map((v) => ({ value: v, label: t(`promptZone.rightPrompt_${v}`) })),
          ]}
          value={design.rightPrompt ?? ""}
          onChange={(v) => {
            if (v !== (design.rightPrompt ?? "")) saveDetails({ rightPrompt: v });
          }}
        />
        {design.rightPrompt === "cmd_duration" || design.rightPrompt === "status" ? (
          <p className="zw-inspector-note">{t(`promptZone.rightPromptWhen_${design.rightPrompt}`)}</p>
        ) : null}
        {design.rightPrompt ? <p className="zw-inspector-note">{t("promptZone.rightPromptBash")}</p> : null}
      </Setting>
      <ZoneFileImport
        zone="prompt"
        onImport={(content) => WorkbenchApi.importZoneFile(design.terminalId, "prompt", content)}
        onDone={refresh}
      />
    </div>
  );

  const dirty = zoneChanged("prompt", design, baseline);
  const reset = async () => {
    if (!baseline) return;
    const steps: (() => Promise<unknown>)[] = [
      () => WorkbenchApi.saveDraftPrompt([...baseline.segments]),
      // The accent goes only where it differs from the one shown: an imported prompt has none
      // of its own, and the default shown in its place is not the user's.
      () =>
        WorkbenchApi.saveDraftPromptColors(
          sameColour(shownAccent(baseline), accent) ? null : shownAccent(baseline),
          resetSegColors(design.segColors, baseline.segColors),
        ),
      () =>
        WorkbenchApi.saveDraftPromptOptions(
          baseline.addNewline === design.addNewline ? null : baseline.addNewline,
          baseline.transient === design.transient ? null : baseline.transient,
          baseline.separator === design.separator ? null : baseline.separator,
        ),
      () =>
        WorkbenchApi.saveDraftPromptDetails({
          twoLine: baseline.promptTwoLine,
          symbol: baseline.promptSymbol ?? "",
          rules: baseline.promptRules.length > 0 ? baseline.promptRules.map((r) => ({ ...r })) : null,
          segmentSymbols: resetSegmentSymbols(baseline),
          shortDir: baseline.shortDir ?? false,
          rightPrompt: baseline.rightPrompt ?? "",
        }),
    ];
    for (const step of steps) {
      try {
        await step();
      } catch (error) {
        props.onError(error);
        break;
      }
    }
    await refresh();
  };

  return (
    <InspectorFrame
      {...zoneFrame(props, "promptZone", dirty, t)}
      onReset={() => void reset()}
      advanced={advanced}
      advancedCount={7 + (rules.length > 0 ? 1 : 0) - caps.advancedHidden}
      unsupported={caps.unsupported}
    >
      {basic}
    </InspectorFrame>
  );
}
