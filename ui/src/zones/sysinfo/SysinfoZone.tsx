// The system-information zone: which lines fastfetch prints, in which blocks, and how they look.
import { useState, type KeyboardEvent } from "react";
import { WorkbenchApi } from "../../bridge/workbenchApi";
import { normalizeSixDigitColor } from "../../color";
import { catalogueDisplayName, fastfetchArgs, zoneChanged, type BarStyle, type WorkingDesign } from "../../design";
import { isObject, str } from "../../design/values";
import { useLanguage, type TextLookup } from "../../i18n";
import { capabilityControls } from "../../inspector/capabilities";
import { InspectorFrame } from "../../inspector/InspectorFrame";
import { moveTabFocus, tabsIn } from "../../inspector/tabKeys";
import {
  Button,
  ChipGroup,
  ColorField,
  CommitInput,
  SegmentedControl,
  SortableList,
  ZoneFileImport,
  type SortableItem,
} from "../../inspector/controls";
import { useEntryDrop } from "../../dialogs/entryDropGuard";
import { SymbolPicker } from "../../symbols";
import type { ZoneInspectorProps } from "../../workbench/zoneInspectorProps";
import { presetColours, saveThenRefresh, zoneFrame } from "../shared";
import { Setting, SwitchSetting } from "../Setting";
import {
  BREAK,
  CATEGORIES,
  DENSITIES,
  DISK,
  DISK_PREFIX,
  addLine,
  addSeparator,
  addableModules,
  blockCount,
  blockList,
  categoryCounts,
  dragEntry,
  effectiveLines,
  isDiskLine,
  keyRows,
  moveEntry,
  removeAt,
  removeId,
  separatorBlock,
  shownModules,
  valueRows,
  type CatalogueModule,
  type Category,
} from "./lines";
import {
  BAR_BRACKETS,
  BAR_PAIRS,
  BAR_WIDTHS,
  barStyleSave,
  extraValue,
  resetExtras,
  resetFastfetchFields,
  resetRowTexts,
  shownBarStyle,
  withoutColor,
} from "./style";
import "./sysinfo.css";

export interface DetectedDisk {
  mountpoint: string;
  label: string;
  usage: string;
}

export function detectedDisks(disks: readonly unknown[]): DetectedDisk[] {
  const out: DetectedDisk[] = [];
  for (const d of disks) {
    if (!isObject(d) || str(d.mountpoint) === null) continue;
    out.push({ mountpoint: str(d.mountpoint)!, label: str(d.label) ?? "", usage: str(d.usage) ?? "" });
  }
  return out;
}

const DENSITY_KEYS: Record<string, string> = {
  kompakt: "densityCompact",
  standard: "densityStandard",
  ausführlich: "densityDetailed",
};
const CATEGORY_KEYS: Record<Category, string> = {
  all: "catAll",
  disks: "catDisks",
  hardware: "catHardware",
  network: "catNetwork",
  devices: "catDevices",
  system: "catSystem",
};
export const FRAME_STYLES = [
  ["none", "boxNone"], ["square", "boxSquare"], ["rounded", "boxRounded"], ["double", "boxDouble"],
  ["heavy", "boxHeavy"], ["dashed", "boxDashed"], ["corners_square", "boxCornersSquare"],
  ["corners_rounded", "boxCornersRounded"], ["connected", "boxConnected"], ["connected_rounded", "boxConnectedRounded"],
  ["left_rounded", "boxLeftRounded"], ["left_heavy", "boxLeftHeavy"], ["top_bottom", "boxTopBottom"],
  ["shadow_3d", "boxShadow3d"], ["corners_double", "boxCornersDouble"], ["connected_double", "boxConnectedDouble"],
  ["connected_heavy", "boxConnectedHeavy"], ["dotted", "boxDotted"], ["ascii", "boxAscii"],
] as const;
const KEY_LANGUAGES = ["", "de", "en", "fr", "es", "it", "pl", "pt", "ja", "zh_CN"];
const MODULE_SWITCHES = [
  { id: "sysinfo.diskHealth", module: "physicaldisk", extra: "disk_health", label: "diskHealth", aria: "diskHealthToggle", hint: "diskHealthHint" },
  { id: "sysinfo.showEmptyRamSlots", module: "physicalmemory", extra: "show_empty_ram_slots", label: "emptyRamSlots", aria: "emptyRamSlots", hint: "emptyRamSlotsHint" },
  { id: "sysinfo.showAllIps", module: "localip", extra: "show_all_ips", label: "allIps", aria: "allIps", hint: "allIpsHint" },
] as const;

/** The name a line is shown with: disk lines by their disk, others by catalogue text or label. */
export function lineName(t: TextLookup, id: string, modules: readonly CatalogueModule[], disks: readonly DetectedDisk[]): string {
  if (isDiskLine(id)) {
    const mount = id.slice(DISK_PREFIX.length);
    const disk = disks.find((d) => d.mountpoint === mount);
    return t("sysinfoZone.diskLabel", { label: disk && disk.label !== "" ? disk.label : mount });
  }
  const module = modules.find((m) => m.id === id);
  return catalogueDisplayName(t, "sysinfo", id, module?.label ?? id);
}

const isBarMode = (mode: string) => mode === "bar" || mode === "bar_and_number";

/** The number of advanced controls the zone draws for this design. */
export function sysinfoAdvancedCount(design: WorkingDesign, modules: readonly CatalogueModule[]): number {
  const lines = effectiveLines(design);
  return (
    10 +
    (keyRows(lines, modules).length > 0 ? 1 : 0) +
    (design.groupBox !== "" && design.groupBox !== "none" ? 1 : 0) +
    (isBarMode(design.barMode) ? 4 : 0)
  );
}


export function SysinfoZone(props: ZoneInspectorProps) {
  const { t } = useLanguage();
  const { design, baseline, fastfetchModules: modules } = props;
  const disks = detectedDisks(props.disks);
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState<Category>("all");

  const lines = effectiveLines(design);
  const blocks = blockCount(lines);
  const name = (id: string) => lineName(t, id, modules, disks);
  const suggestions = [design.sysinfoColor, design.accent, design.fg, ...presetColours(props.palettePresets)];
  const framed = design.groupBox !== "" && design.groupBox !== "none";

  const refresh = props.refreshDraft;
  const run = (save: () => Promise<unknown>) => saveThenRefresh(save, refresh, props.onError);
  const confirmDrop = useEntryDrop();
  // Every save here takes the design's rows into the draft, so each asks the same question first.
  const guarded = async (save: () => Promise<unknown>): Promise<boolean> => {
    if (!(await confirmDrop(design))) return false;
    await run(save);
    return true;
  };
  const saveFastfetch = (changes: Record<string, unknown>) =>
    guarded(() => WorkbenchApi.saveDraftFastfetch(fastfetchArgs(design, changes)));
  const saveLines = (next: string[] | null) => {
    if (next === null || next.length === 0) return;
    void saveFastfetch({ sysinfoModules: next });
  };
  const saveBar = (change: Partial<BarStyle>) => void saveFastfetch({ barStyle: barStyleSave(design.barStyle, change) });
  const saveExtras = (extras: Record<string, unknown>) => guarded(() => WorkbenchApi.saveDraftFastfetchExtras(extras));
  const saveRowTexts = (labels: Record<string, string> | null, icons: Record<string, string> | null) =>
    void guarded(() => WorkbenchApi.saveDraftSysinfoItems(labels, icons));

  const caps = capabilityControls(design, props.terminalName, [{ feature: "fastfetch_support", label: t("sysinfoZone.title") }], t);

  // ---- basic ----
  const titleField = (block: number) => (
    <CommitInput
      value={design.groupTitles[block] ?? ""}
      maxLength={32}
      placeholder={t("sysinfoZone.groupTitlePlaceholder", { index: block + 1 })}
      ariaLabel={t("sysinfoZone.groupTitleAria", { index: block + 1 })}
      onCommit={(text) => void saveFastfetch({ groupTitles: blockList(design.groupTitles, blocks, block, text) })}
    />
  );
  const items: SortableItem[] = lines.map((id, index) => {
    if (id === BREAK) {
      const block = separatorBlock(lines, index);
      return {
        id: `${BREAK}#${index}`,
        label: t("sysinfoZone.blockDivider"),
        enabled: true,
        isSeparator: true,
        extra: block === null ? undefined : (
          <span className="zw-sysinfo-divider">
            <span>{t("sysinfoZone.blockDivider")}</span>
            {titleField(block)}
          </span>
        ),
      };
    }
    return { id, label: name(id), enabled: true };
  });

  const plainDisk = lines.includes(DISK);
  const diskButtons = plainDisk ? [] : disks.filter((d) => !lines.includes(DISK_PREFIX + d.mountpoint));
  const addable = addableModules(modules, lines);
  const counts = categoryCounts(addable);
  const shown = shownModules(addable, search, category, (m) => catalogueDisplayName(t, "sysinfo", m.id, m.label));
  const hasMatrix = diskButtons.length > 0 || (plainDisk && disks.length > 0) || addable.length > 0;

  const basic = (
    <div className="zw-sysinfo-basic">
      <SwitchSetting id="sysinfo.showSysinfo" label={t("sysinfoZone.showSysinfo")} checked={design.showSysinfo} onChange={(v) => void saveFastfetch({ showSysinfo: v })} />
      <SwitchSetting id="sysinfo.runAtStart" label={t("sysinfoZone.runAtStart")} checked={design.runAtStart} onChange={(v) => void saveFastfetch({ runAtStart: v })} />
      <Setting id="sysinfo.density" label={t("sysinfoZone.density")}>
        <SegmentedControl
          ariaLabel={t("sysinfoZone.density")}
          options={DENSITIES.map((d) => ({ value: d, label: t(`sysinfoZone.${DENSITY_KEYS[d]}`) }))}
          value={design.sysinfoStyle}
          onChange={(d) => void saveFastfetch({ sysinfoStyle: d, sysinfoModules: null })}
        />
      </Setting>
      <Setting id="sysinfo.lines">
        <div className="zw-setting-row">
          <span className="zw-setting-label" data-testid="sysinfo-lines-label">
            {`${t("sysinfoZone.lines")} (${lines.length})`}
          </span>
          <Button variant="secondary" onClick={() => saveLines(addSeparator(lines))}>
            {"+ " + t("sysinfoZone.addBlock")}
          </Button>
        </div>
        <div className="zw-sysinfo-columns">
          <div className="zw-sysinfo-active">
            {framed || lines.includes(BREAK) ? <div className="zw-sysinfo-first-title">{titleField(0)}</div> : null}
            <SortableList
              ariaLabel={t("sysinfoZone.lines")}
              items={items}
              onToggle={(id, enabled) => {
                if (!enabled) saveLines(removeId(lines, id));
              }}
              onMove={(index, direction) => saveLines(moveEntry(lines, index, direction))}
              onReorder={(from, to) => saveLines(dragEntry(lines, from, to))}
              onRemove={(index) => saveLines(removeAt(lines, index))}
            />
          </div>
          {hasMatrix ? (
            <div className="zw-sysinfo-matrix">
              {diskButtons.length > 0 ? (
                <div role="group" aria-label={t("sysinfoZone.detectedDisks")} className="zw-sysinfo-disks">
                  <div className="zw-setting-label">{t("sysinfoZone.detectedDisks")}</div>
                  {diskButtons.map((d) => (
                    <Button key={d.mountpoint} variant="quiet" onClick={() => saveLines(addLine(lines, DISK_PREFIX + d.mountpoint))}>
                      {`+ ${name(DISK_PREFIX + d.mountpoint)} · ${d.usage}`}
                    </Button>
                  ))}
                </div>
              ) : null}
              {plainDisk && disks.length > 0 ? <p className="zw-inspector-note">{t("sysinfoZone.allDisksActive")}</p> : null}
              {addable.length > 0 ? (
                <>
                  <input
                    type="search"
                    className="zw-sysinfo-search"
                    aria-label={t("sysinfoZone.searchLabel")}
                    placeholder={t("sysinfoZone.searchPlaceholder", { count: addable.length })}
                    value={search}
                    onChange={(e) => setSearch(e.target.value)}
                  />
                  {search.trim() === "" ? (
                    <div
                      role="tablist"
                      className="zw-sysinfo-tabs"
                      aria-label={t("sysinfoZone.categoriesLabel")}
                      onKeyDown={(e: KeyboardEvent<HTMLDivElement>) =>
                        moveTabFocus(e, tabsIn(e.currentTarget))
                      }
                    >
                      {CATEGORIES.map((c) => (
                        <button
                          key={c}
                          type="button"
                          role="tab"
                          data-category={c}
                          aria-selected={c === category}
                          tabIndex={c === category ? 0 : -1}
                          onClick={() => setCategory(c)}
                        >
                          {`${t(`sysinfoZone.${CATEGORY_KEYS[c]}`)} (${counts[c]})`}
                        </button>
                      ))}
                    </div>
                  ) : null}
                  <div role="group" aria-label={t("sysinfoZone.addLine")} className="zw-sysinfo-grid">
                    {shown.map((m) => (
                      <Button key={m.id} variant="quiet" data-module={m.id} onClick={() => saveLines(addLine(lines, m.id))}>
                        {"+ " + catalogueDisplayName(t, "sysinfo", m.id, m.label)}
                      </Button>
                    ))}
                  </div>
                </>
              ) : null}
            </div>
          ) : null}
        </div>
      </Setting>
    </div>
  );

  // ---- advanced ----
  const rows = valueRows(lines);
  const keyed = keyRows(lines, modules);
  const bar = shownBarStyle(design.barStyle);
  const valueShown = design.valueColor ?? design.fg;
  const anyRowColour = Object.keys(design.itemKeyColors).length > 0 || Object.keys(design.itemValueColors).length > 0;
  const extras = design.ffExtras;
  const keyLanguage = String(extraValue(extras, "key_language"));
  const ownKeyColour = design.sysinfoColorOwn ? design.sysinfoColor : "";
  const rowColourSave = (which: "itemKeyColors" | "itemValueColors", id: string, colour: string | null) => {
    const map = { ...design[which] };
    if (colour === null) delete map[id];
    else map[id] = colour.toLowerCase();
    void saveFastfetch({ [which]: map });
  };
  const moduleSwitch = async (sw: (typeof MODULE_SWITCHES)[number], on: boolean) => {
    const present = lines.includes(sw.module);
    let next: string[] | null = null;
    if (on && !present) next = addLine(lines, sw.module);
    if (!on && present) next = removeId(lines, sw.module);
    if (next !== null && !(await saveFastfetch({ sysinfoModules: next }))) return;
    await saveExtras({ [sw.extra]: on });
  };
  // A colour by fastfetch's own name ("default", "blue") shows as the key colour and is kept
  // as written until this row changes.
  const barColour = (field: "color_elapsed" | "color_total" | "color_border", labelKey: string) => {
    const label = `${t("sysinfoZone.barColors")}: ${t(`sysinfoZone.${labelKey}`)}`;
    const value = design.barStyle?.[field] ?? null;
    return (
      <div className="zw-setting-row" key={field}>
        <span>{t(`sysinfoZone.${labelKey}`)}</span>
        <input
          type="color"
          aria-label={label}
          value={normalizeSixDigitColor(value) ?? design.sysinfoColor}
          onChange={(e) => saveBar({ [field]: e.target.value.toLowerCase() })}
        />
        <Button variant="quiet" disabled={value === null} onClick={() => saveBar({ [field]: null })}>
          {t("sysinfoZone.barColorAuto")}
        </Button>
      </div>
    );
  };
  const moduleOf = (id: string) => modules.find((m) => m.id === id);

  const advanced = (
    <div className="zw-sysinfo-advanced">
      <Setting id="sysinfo.labelColor" label={t("sysinfoZone.labelColor")}>
        {!design.sysinfoColorOwn ? <p className="zw-inspector-note">{t("sysinfoZone.colorStandIn")}</p> : null}
        <ColorField
          ariaLabel={t("sysinfoZone.labelColor")}
          value={design.sysinfoColor}
          suggestions={suggestions}
          onChange={(c) => void saveFastfetch({ sysinfoColor: c, itemKeyColors: withoutColor(design.itemKeyColors, design.sysinfoColor) })}
        />
      </Setting>
      <Setting id="sysinfo.valueColor" label={t("sysinfoZone.valueColor")}>
        {design.valueColor !== null ? (
          <Button
            variant="quiet"
            onClick={() => void saveFastfetch({ sysinfoValueColor: "", itemValueColors: withoutColor(design.itemValueColors, design.valueColor) })}
          >
            {t("sysinfoZone.resetValueColor")}
          </Button>
        ) : null}
        <ColorField
          ariaLabel={t("sysinfoZone.valueColor")}
          value={valueShown}
          suggestions={suggestions}
          onChange={(c) => void saveFastfetch({ sysinfoValueColor: c, itemValueColors: withoutColor(design.itemValueColors, valueShown) })}
        />
      </Setting>
      <SwitchSetting id="sysinfo.showIcons" label={t("sysinfoZone.showIcons")} checked={design.showSysinfoIcons} onChange={(v) => void saveFastfetch({ showSysinfoIcons: v })} />
      <Setting id="sysinfo.separator" label={t("sysinfoZone.separator")}>
        <SegmentedControl
          ariaLabel={t("sysinfoZone.separator")}
          options={[": ", " -> ", " >> "].map((s) => ({ value: s, label: s.trim() }))}
          value={design.sysinfoSeparatorOwn ? design.sysinfoSeparator : ": "}
          onChange={(s) => void saveFastfetch({ sysinfoSeparator: s })}
        />
      </Setting>
      <SwitchSetting id="sysinfo.alignValues" label={t("sysinfoZone.alignValues")} checked={design.alignValues} onChange={(v) => void saveFastfetch({ alignValues: v })}>
        {design.alignValues ? (
          <SegmentedControl
            ariaLabel={t("sysinfoZone.alignGap")}
            options={[
              { value: "0", label: t("sysinfoZone.alignGapTight") },
              { value: "2", label: t("sysinfoZone.alignGapNormal") },
              { value: "4", label: t("sysinfoZone.alignGapWide") },
            ]}
            value={String(design.alignGap)}
            onChange={(v) => void saveFastfetch({ alignGap: Number(v) })}
          />
        ) : null}
      </SwitchSetting>
      <SwitchSetting id="sysinfo.showTemps" label={t("sysinfoZone.showTemps")} checked={design.showTemps} onChange={(v) => void saveFastfetch({ showTemps: v })}>
        {design.showTemps ? <p className="zw-inspector-note">{t("sysinfoZone.tempsSample")}</p> : null}
      </SwitchSetting>
      <Setting id="sysinfo.barMode" label={t("sysinfoZone.barMode")}>
        <SegmentedControl
          ariaLabel={t("sysinfoZone.barMode")}
          options={[
            { value: "off", label: t("sysinfoZone.barOff") },
            { value: "number", label: t("sysinfoZone.barNumber") },
            { value: "bar", label: t("sysinfoZone.barBar") },
            { value: "bar_and_number", label: t("sysinfoZone.barBoth") },
          ]}
          value={design.barMode}
          onChange={(v) => void saveFastfetch({ barMode: v })}
        />
      </Setting>
      {isBarMode(design.barMode) ? (
        <>
          <SwitchSetting id="sysinfo.barTrafficLight" label={t("sysinfoZone.barTrafficLight")} checked={design.barTrafficLight} onChange={(v) => void saveFastfetch({ barTrafficLight: v })}>
            {design.barTrafficLight && design.barStyle?.color_elapsed ? (
              <p className="zw-inspector-note">{t("sysinfoZone.trafficLightOverridden")}</p>
            ) : null}
          </SwitchSetting>
          <Setting id="sysinfo.barChars" label={t("sysinfoZone.barChars")}>
            <ChipGroup
              ariaLabel={t("sysinfoZone.barChars")}
              options={BAR_PAIRS.map(([e, o, key]) => ({ value: e + o, label: t(`sysinfoZone.${key}`) }))}
              value={bar.elapsed + bar.total}
              onChange={(v) => {
                const pair = BAR_PAIRS.find(([e, o]) => e + o === v)!;
                saveBar({ elapsed: pair[0], total: pair[1] });
              }}
            />
          </Setting>
          <Setting id="sysinfo.barBorders" label={t("sysinfoZone.barBorders")}>
            <ChipGroup
              ariaLabel={t("sysinfoZone.barBorders")}
              options={BAR_BRACKETS.map(([l, r, label]) => ({ value: `${l}|${r}`, label: label === "none" ? t("sysinfoZone.barBorderNone") : label }))}
              value={`${bar.borderLeft}|${bar.borderRight}`}
              onChange={(v) => {
                const pair = BAR_BRACKETS.find(([l, r]) => `${l}|${r}` === v)!;
                saveBar({ border_left: pair[0], border_right: pair[1] });
              }}
            />
          </Setting>
          <Setting id="sysinfo.barWidth" label={t("sysinfoZone.barWidth")}>
            <SegmentedControl
              ariaLabel={t("sysinfoZone.barWidth")}
              options={BAR_WIDTHS.map((w) => ({ value: String(w), label: `${w} ${t("sysinfoZone.barWidthUnit")}` }))}
              value={String(bar.width)}
              onChange={(v) => saveBar({ width: Number(v) })}
            />
          </Setting>
          <Setting id="sysinfo.barColors" label={t("sysinfoZone.barColors")}>
            {barColour("color_elapsed", "barColorElapsed")}
            {barColour("color_total", "barColorTotal")}
            {bar.borderLeft !== "" || bar.borderRight !== "" ? barColour("color_border", "barColorBorder") : null}
          </Setting>
        </>
      ) : null}
      <Setting id="sysinfo.groupBox" label={t("sysinfoZone.groupBox")}>
        <ChipGroup
          ariaLabel={t("sysinfoZone.groupBox")}
          options={FRAME_STYLES.map(([value, key]) => ({ value, label: t(`sysinfoZone.${key}`) }))}
          value={design.groupBox === "" ? "none" : design.groupBox}
          onChange={(v) => void saveFastfetch({ groupBox: v })}
        />
      </Setting>
      {framed ? (
        <Setting id="sysinfo.groups" label={t("sysinfoZone.groupsLabel")}>
          <Button variant="secondary" onClick={() => saveLines(addSeparator(lines))}>
            {"+ " + t("sysinfoZone.addBlock")}
          </Button>
          {Array.from({ length: blocks }, (_, i) => (
            <div className="zw-setting-row" key={i}>
              <span>{(design.groupTitles[i] ?? "").trim() || t("sysinfoZone.groupFallbackName", { index: i + 1 })}</span>
              <input
                type="color"
                aria-label={t("sysinfoZone.groupColorAria", { index: i + 1 })}
                value={design.groupColors[i] || design.sysinfoColor}
                onChange={(e) =>
                  void saveFastfetch({
                    groupColors: blockList(design.groupColors, blocks, i, e.target.value.toLowerCase(), (j) => design.groupColors[j] || ownKeyColour),
                  })
                }
              />
            </div>
          ))}
        </Setting>
      ) : null}
      {rows.length > 0 ? (
        <Setting id="sysinfo.itemColors" label={t("sysinfoZone.itemColors")}>
          {anyRowColour ? (
            <Button variant="quiet" onClick={() => void saveFastfetch({ itemKeyColors: {}, itemValueColors: {} })}>
              {t("sysinfoZone.resetRowColors")}
            </Button>
          ) : null}
          {rows.map((id) => (
            <div className="zw-setting-row zw-sysinfo-row-colours" key={id} data-row={id}>
              <span>{name(id)}</span>
              <span>{t("sysinfoZone.itemKeyTitle")}</span>
              <input
                type="color"
                aria-label={t("sysinfoZone.itemKeyAria", { label: name(id) })}
                value={design.itemKeyColors[id] ?? design.sysinfoColor}
                onChange={(e) => rowColourSave("itemKeyColors", id, e.target.value)}
              />
              {design.itemKeyColors[id] !== undefined ? (
                <button type="button" aria-label={t("sysinfoZone.resetItemKey", { label: name(id) })} onClick={() => rowColourSave("itemKeyColors", id, null)}>
                  ×
                </button>
              ) : null}
              <span>{t("sysinfoZone.itemValueTitle")}</span>
              <input
                type="color"
                aria-label={t("sysinfoZone.itemValueAria", { label: name(id) })}
                value={design.itemValueColors[id] ?? valueShown}
                onChange={(e) => rowColourSave("itemValueColors", id, e.target.value)}
              />
              {design.itemValueColors[id] !== undefined ? (
                <button type="button" aria-label={t("sysinfoZone.resetItemValue", { label: name(id) })} onClick={() => rowColourSave("itemValueColors", id, null)}>
                  ×
                </button>
              ) : null}
            </div>
          ))}
        </Setting>
      ) : null}
      {keyed.length > 0 ? (
        <Setting id="sysinfo.itemText" label={t("sysinfoZone.itemText")}>
          <p className="zw-inspector-note">{t("sysinfoZone.itemTextHint")}</p>
          {keyed.map((id) => {
            const module = moduleOf(id);
            const label = design.itemLabels[id];
            const icon = design.itemIcons[id];
            return (
              <div className="zw-setting-row" key={id} data-row-text={id}>
                <span>{name(id)}</span>
                <CommitInput
                  value={icon ?? ""}
                  maxLength={8}
                  placeholder={design.showSysinfoIcons ? (module?.icon ?? "") : ""}
                  ariaLabel={t("sysinfoZone.itemIconAria", { label: name(id) })}
                  onCommit={(text) => saveRowTexts(null, { [id]: text.replace(/\s+/g, "") })}
                />
                <SymbolPicker label={name(id)} onPick={(glyph) => saveRowTexts(null, { [id]: glyph })} />
                <CommitInput
                  value={label ?? ""}
                  maxLength={32}
                  placeholder={module?.ff_key || name(id)}
                  ariaLabel={t("sysinfoZone.itemLabelAria", { label: name(id) })}
                  onCommit={(text) => saveRowTexts({ [id]: text }, null)}
                />
                {label || icon ? (
                  <button
                    type="button"
                    aria-label={t("sysinfoZone.resetItemText", { label: name(id) })}
                    onClick={() => saveRowTexts(label ? { [id]: "" } : null, icon ? { [id]: "" } : null)}
                  >
                    ×
                  </button>
                ) : null}
              </div>
            );
          })}
        </Setting>
      ) : null}
      <SwitchSetting id="sysinfo.treePrefixes" label={t("sysinfoZone.treePrefixes")} checked={design.treePrefixes} onChange={(v) => void saveFastfetch({ treePrefixes: v })} />
      <Setting id="sysinfo.keyLanguage" label={t("sysinfoZone.keyLanguage")}>
        <select
          aria-label={t("sysinfoZone.keyLanguage")}
          value={keyLanguage}
          onChange={(e) => void saveExtras({ key_language: e.target.value })}
        >
          {KEY_LANGUAGES.map((code) => (
            <option key={code} value={code}>
              {code === "" ? t("sysinfoZone.keyLangDefault") : t(`sysinfoZone.keyLang_${code}`)}
            </option>
          ))}
        </select>
        {keyLanguage !== "" && keyLanguage !== "en" ? <p className="zw-inspector-note">{t("sysinfoZone.keyLangPreviewNote")}</p> : null}
      </Setting>
      <Setting id="sysinfo.sizeUnits" label={t("sysinfoZone.sizeUnits")}>
        <SegmentedControl
          ariaLabel={t("sysinfoZone.unitSystem")}
          options={[
            { value: "", label: "Auto" },
            { value: "IEC", label: "IEC (GiB)" },
            { value: "SI", label: "SI (GB)" },
            { value: "JEDEC", label: "JEDEC" },
          ]}
          value={String(extraValue(extras, "size_binary_prefix"))}
          onChange={(v) => void saveExtras({ size_binary_prefix: v })}
        />
        <SegmentedControl
          ariaLabel={t("sysinfoZone.decimals")}
          options={["-1", "0", "1", "2"].map((v) => ({ value: v, label: v === "-1" ? t("sysinfoZone.auto") : v }))}
          value={String(extraValue(extras, "size_ndigits"))}
          onChange={(v) => void saveExtras({ size_ndigits: Number(v) })}
        />
      </Setting>
      {(
        [
          ["sysinfo.formatSpacing", "space_before_unit", "spaceBeforeUnit"],
          ["sysinfo.trailingZeros", "trailing_zeros", "trailingZeros"],
        ] as const
      ).map(([settingId, extra, labelKey]) => (
        <Setting id={settingId} key={settingId} label={t(`sysinfoZone.${labelKey}`)}>
          <SegmentedControl
            ariaLabel={t(`sysinfoZone.${labelKey}`)}
            options={[
              { value: "", label: t("sysinfoZone.standard") },
              { value: "always", label: t("sysinfoZone.always") },
              { value: "never", label: t("sysinfoZone.never") },
            ]}
            value={String(extraValue(extras, extra))}
            onChange={(v) => void saveExtras({ [extra]: v })}
          />
        </Setting>
      ))}
      {MODULE_SWITCHES.map((sw) => (
        <SwitchSetting
          id={sw.id}
          key={sw.id}
          label={t(`sysinfoZone.${sw.label}`)}
          ariaLabel={t(`sysinfoZone.${sw.aria}`)}
          checked={extraValue(extras, sw.extra) === true}
          onChange={(v) => void moduleSwitch(sw, v)}
        >
          {!lines.includes(sw.module) ? <p className="zw-inspector-note">{t(`sysinfoZone.${sw.hint}`)}</p> : null}
          {sw.module === "localip" && lines.includes("localip") ? (
            <p className="zw-inspector-note">{t("sysinfoZone.networkNotRead")}</p>
          ) : null}
        </SwitchSetting>
      ))}
      <ZoneFileImport
        zone="sysinfo"
        onImport={(content) => WorkbenchApi.importZoneFile(design.terminalId, "sysinfo", content)}
        onDone={refresh}
      />
    </div>
  );

  const dirty = zoneChanged("sysinfo", design, baseline);
  const reset = async () => {
    if (!baseline || !(await confirmDrop(design))) return;
    const texts = resetRowTexts(design, baseline);
    const step = async (save: () => Promise<unknown>) => {
      try {
        await save();
      } catch (error) {
        props.onError(error);
      }
    };
    if (texts) await step(() => WorkbenchApi.saveDraftSysinfoItems(texts.itemLabels, texts.itemIcons));
    await step(() => WorkbenchApi.saveDraftFastfetch(fastfetchArgs(design, resetFastfetchFields(baseline))));
    const extrasBack = resetExtras(design, baseline);
    if (extrasBack) await step(() => WorkbenchApi.saveDraftFastfetchExtras(extrasBack));
    await refresh();
  };

  return (
    <InspectorFrame
      {...zoneFrame(props, "sysinfoZone", dirty, t)}
      onReset={() => void reset()}
      advanced={advanced}
      advancedCount={sysinfoAdvancedCount(design, modules) - caps.advancedHidden}
      unsupported={caps.unsupported}
    >
      {basic}
    </InspectorFrame>
  );
}
