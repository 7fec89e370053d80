import type { CSSProperties, MouseEvent } from "react";
import { promptSymbolColor, RIGHT_PROMPT_PILL_SAMPLES, RIGHT_PROMPT_SAMPLES, shownCursorColor, type MachineValues, type WorkingDesign } from "../design";
import type { StarshipModuleInfo } from "./moduleInfo";
import { readableTextColor } from "../color";
import { joinedPills, pillStyle, promptPills, shownSegments } from "./prompt";
import { outlineIf, zoneProps, type ZoneContext } from "./zone";

const CURSOR_SHAPES: Record<string, CSSProperties> = {
  block: { width: "0.6em", height: "1.15em" },
  beam: { width: "2px", height: "1.15em" },
  underline: { width: "0.6em", height: "2px" },
};

function RightPrompt({ design }: { design: WorkingDesign }) {
  const choice = design.rightPrompt;
  if (!choice) return null;
  const right: CSSProperties = { marginLeft: "auto", paddingLeft: "12px" };
  if ((choice === "time" || choice === "status") && shownSegments(design).includes(choice)) {
    const c = design.segColors[choice] ?? design.accent;
    const look: CSSProperties =
      design.separator === "none"
        ? { color: c, background: design.segBackgrounds[choice] ?? undefined }
        : { background: c, color: readableTextColor(c) };
    const text = [design.segmentSymbols[choice], RIGHT_PROMPT_PILL_SAMPLES[choice]].filter(Boolean).join(" ");
    return (
      <span className="right-prompt right-pill" style={{ ...right, ...look, borderRadius: "999px", padding: "0 2px" }}>
        {` ${text} `}
      </span>
    );
  }
  return (
    <span className="right-prompt" style={{ ...right, opacity: 0.55 }}>
      {RIGHT_PROMPT_SAMPLES[choice]}
    </span>
  );
}

export interface PromptZoneProps {
  design: WorkingDesign;
  modules: StarshipModuleInfo[];
  machine: MachineValues | null;
  zones: ZoneContext;
}

export function PromptZone({ design, modules, machine, zones }: PromptZoneProps) {
  const pills = promptPills(design, modules, machine);
  const symbolColor = promptSymbolColor(design.symbolColor, design.ansi);
  const cursorColor = shownCursorColor(design);
  const shape = CURSOR_SHAPES[design.cursorStyle] ? design.cursorStyle : "block";
  const blink = design.cursorBlink !== false;
  return (
    <div className="prompt-block">
      {design.addNewline && <div className="prompt-gap" style={{ height: "6px" }} />}
      <div
        className="prompt-lines"
        style={{ display: "flex", flexDirection: design.promptTwoLine ? "column" : "row", alignItems: design.promptTwoLine ? "stretch" : "center", gap: "8px" }}
      >
        <div
          className="prompt-line"
          {...zoneProps(zones, "prompt")}
          style={{ display: "flex", alignItems: "center", gap: joinedPills(design.separator) ? 0 : "6px", ...outlineIf(zones.activeZone === "prompt") }}
        >
          {pills.map((pill, i) => {
            const zone = pill.sample ? `seg-${pill.id}` : undefined;
            const select = (e: MouseEvent) => {
              e.stopPropagation();
              zones.select(zone!);
            };
            return (
              <span
                key={pill.id}
                className="prompt-pill"
                data-zone={zone}
                data-shape={design.separator}
                onClick={zone ? select : undefined}
                style={{ ...pillStyle(design, pill, i === 0), ...outlineIf(zone !== undefined && zones.activeZone === zone) }}
              >
                {pill.icon ? `${pill.icon} ${pill.text}` : pill.text}
              </span>
            );
          })}
        </div>
        <div
          className="cursor-line"
          {...zoneProps(zones, "font-cursor")}
          style={{ display: "flex", alignItems: "center", flex: 1, ...outlineIf(zones.activeZone === "font-cursor") }}
        >
          <span className="prompt-symbol" style={{ color: symbolColor, fontWeight: "bold" }}>
            {design.promptSymbol ?? "❯"}
          </span>
          {/* A flex item drops its text's outer spaces unless they are kept: the command stands apart from the symbol. */}
          <span className="demo-command" style={{ whiteSpace: "pre" }}>{` ${design.demoCmd || "fastfetch"} `}</span>
          {design.cursorTrail && (
            <span
              className="cursor-trail"
              style={{ display: "inline-block", width: "1.6em", height: "0.5em", background: `linear-gradient(to right, transparent, ${cursorColor})`, opacity: 0.5 }}
            />
          )}
          <span
            className={`cursor cursor-${shape}${blink ? " zw-blink" : ""}`}
            data-shape={shape}
            style={{ display: "inline-block", background: cursorColor, alignSelf: shape === "underline" ? "flex-end" : undefined, ...CURSOR_SHAPES[shape] }}
          />
          <RightPrompt design={design} />
        </div>
      </div>
    </div>
  );
}
