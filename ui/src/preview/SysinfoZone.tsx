import type { ReactNode } from "react";
import type { MachineValues, WorkingDesign } from "../design";
import { useLanguage } from "../i18n";
import { drawBoxes } from "./boxes";
import { terminalWidthsFor } from "./text";
import { HIDDEN_BOX } from "./LogoZone";
import type { FetchModuleInfo } from "./moduleInfo";
import { entryText, sysinfoItems, type Bar, type SysEntry, type SysItem } from "./sysinfo";
import { outlineIf, zoneProps, type ZoneContext } from "./zone";

function BarView({ bar }: { bar: Bar }) {
  const border = bar.borderColor ? { color: bar.borderColor } : undefined;
  return (
    <span className="sys-bar">
      <span style={border}>{bar.left}</span>
      <span style={bar.elapsedColor ? { color: bar.elapsedColor } : undefined}>{bar.elapsed}</span>
      <span style={{ opacity: 0.55, ...(bar.totalColor ? { color: bar.totalColor } : {}) }}>{bar.rest}</span>
      <span style={border}>{bar.right}</span>
      {bar.spaced ? " " : null}
    </span>
  );
}

function Entry({ entry, separator }: { entry: SysEntry; separator: string }) {
  const { key } = entry;
  return (
    <span className="sys-entry" data-entry={entry.id}>
      {key && (
        <>
          <span className="sys-key" style={{ color: entry.keyColor, fontWeight: "bold" }}>
            {key.prefix}
            {key.icon}
            {key.icon && key.label ? " " : ""}
            {key.label}
            {key.padding}
          </span>
          <span className="sys-sep" style={{ opacity: 0.85, fontWeight: "normal" }}>
            {separator}
          </span>
        </>
      )}
      <span className="sys-value" style={{ color: entry.valueColor, fontWeight: key ? undefined : "bold" }}>
        {entry.bar && <BarView bar={entry.bar} />}
        {entry.value}
      </span>
    </span>
  );
}

function SwatchRow({ colors }: { colors: string[] }) {
  return (
    <span className="sys-swatches">
      {colors.map((c, k) => (
        <span key={k} style={{ background: c }}>
          {"  "}
        </span>
      ))}
    </span>
  );
}

const swatchRows = (colors: string[]) => [colors.slice(0, 8), colors.slice(8, 16)];

interface Group {
  index: number;
  items: Array<SysEntry | Extract<SysItem, { kind: "colors" }>>;
}

function groupsOf(items: SysItem[]): Group[] {
  const groups: Group[] = [];
  let current: Group | null = null;
  for (const item of items) {
    if (item.kind === "break") {
      current = null;
      continue;
    }
    if (!current) groups.push((current = { index: groups.length, items: [] }));
    current.items.push(item);
  }
  return groups;
}

export interface SysinfoZoneProps {
  design: WorkingDesign;
  modules: FetchModuleInfo[];
  machine: MachineValues | null;
  terminalName: string;
  zones: ZoneContext;
}

export function SysinfoZone({ design, modules, machine, terminalName, zones }: SysinfoZoneProps) {
  const { t } = useLanguage();
  const active = zones.activeZone === "sysinfo";
  const separator = design.sysinfoSeparator;
  const groupColor = (g: number) => design.groupColors[g] || design.sysinfoColor;
  const title = (g: number) => design.groupTitles[g] ?? "";

  let body: ReactNode;
  if (!design.showSysinfo) {
    body = <div className="zone-hidden" style={HIDDEN_BOX}>{t("preview.sysinfoHidden")}</div>;
  } else {
    const items = sysinfoItems({ design, modules, machine, terminalName });
    const boxed = design.groupBox !== "" && design.groupBox !== "none";
    if (boxed) {
      const groups = groupsOf(items);
      // A colour row is two rows of eight two-column swatches.
      const rowTexts = (g: Group) =>
        g.items.flatMap((x) => (x.kind === "colors" ? [" ".repeat(16), " ".repeat(16)] : [entryText(x, separator)]));
      // Boxes close in the columns of the terminal the draft is for.
      const boxes = drawBoxes(
        design.groupBox,
        groups.map((g) => ({ title: title(g.index), rows: rowTexts(g) })),
        terminalWidthsFor(design.terminalId ?? ""),
      );
      body = groups.map((g, i) => {
        const box = boxes[i];
        let r = 0;
        const rows = g.items.flatMap((x, j) => {
          const cells: ReactNode[] =
            x.kind === "colors"
              ? swatchRows(x.colors).map((row, k) => <SwatchRow key={k} colors={row} />)
              : [<Entry key={0} entry={x} separator={separator} />];
          return cells.map((cell, k) => {
            const edge = box.rows[r++];
            return (
              <div key={`${j}-${k}`} className="box-row">
                {edge.left}
                {cell}
                {edge.fill}
                {edge.right}
              </div>
            );
          });
        });
        return (
          <div key={g.index} className="sys-box" style={{ color: groupColor(g.index) }}>
            <div className="box-line">{box.top}</div>
            {rows}
            <div className="box-line">{box.bottom}</div>
            {box.connector !== null && <div className="box-line box-connector">{box.connector}</div>}
          </div>
        );
      });
    } else {
      const shown = new Set<number>();
      body = items.map((item, i) => {
        if (item.kind === "break") return <div key={i} className="sys-break" style={{ height: "8px" }} />;
        const heading =
          !shown.has(item.group) && title(item.group) ? (
            <div className="sys-heading" style={{ color: groupColor(item.group) }}>
              {`── ${title(item.group)} ──`}
            </div>
          ) : null;
        shown.add(item.group);
        return (
          <div key={i}>
            {heading}
            {item.kind === "colors" ? (
              swatchRows(item.colors).map((row, k) => (
                <div key={k}>
                  <SwatchRow colors={row} />
                </div>
              ))
            ) : (
              <div className="sys-row">
                <Entry entry={item} separator={separator} />
              </div>
            )}
          </div>
        );
      });
    }
  }
  return (
    <div className="sysinfo-zone" {...zoneProps(zones, "sysinfo")} style={{ whiteSpace: "pre", minWidth: 0, ...outlineIf(active) }}>
      {body}
    </div>
  );
}
