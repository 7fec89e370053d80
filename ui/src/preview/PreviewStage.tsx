import { useRef, type CSSProperties } from "react";
import "./stage.css";
import { parseColor } from "../color";
import {
  capabilityPossible,
  letterSpacingAdjustable,
  lineHeightAdjustable,
  promptSymbolColor,
  SAMPLE_PROMPT_TITLE,
  SAMPLE_SHELL,
  type MachineValues,
  type WorkingDesign,
} from "../design";
import { useLanguage } from "../i18n";
import { useAnimationFrame, type AnimationPlayback } from "./animation";
import { LogoZone } from "./LogoZone";
import type { FetchModuleInfo, StarshipModuleInfo } from "./moduleInfo";
import { PromptZone } from "./PromptZone";
import { SysinfoZone } from "./SysinfoZone";
import { useFitScale } from "./fit";
import { clamp } from "./text";
import { outlineIf, ZONE_LABEL_KEYS, type ZoneContext } from "./zone";

export interface PreviewStageProps {
  design: WorkingDesign;
  /** The distribution's logo as text, when known. */
  distroLogoText: string | null;
  starshipModules: StarshipModuleInfo[];
  fastfetchModules: FetchModuleInfo[];
  /** The chosen terminal's display name, as the catalogue gives it. */
  terminalName: string;
  activeZone: string | null;
  inspectorOpen: boolean;
  onSelectZone: (zone: string) => void;
  /** None while sample data is on or no identity is known. */
  machine: MachineValues | null;
  /** The animation playback to show; the page-wide one unless given. */
  playback?: AnimationPlayback;
}

const POSITIONS: Record<string, string> = {
  top_left: "left top",
  top_center: "center top",
  top_right: "right top",
  center_left: "left center",
  center: "center",
  center_right: "right center",
  bottom_left: "left bottom",
  bottom_center: "center bottom",
  bottom_right: "right bottom",
};
const SIZES: Record<string, string> = { cover: "cover", contain: "contain", stretch: "100% 100%" };
const FLIPS: Record<string, string> = { horizontal: "scaleX(-1)", vertical: "scaleY(-1)", both: "scale(-1, -1)" };

/** The colour with an alpha; colours that are not hexadecimal stay as they are. */
function withAlpha(color: string, alpha: number): string {
  if (alpha >= 1) return color;
  const rgb = parseColor(color);
  return rgb ? `rgba(${rgb[0]}, ${rgb[1]}, ${rgb[2]}, ${alpha})` : color;
}

const cssUrl = (url: string) => `url("${url.replace(/["\\\n\r]/g, (c) => `\\${c === "\n" ? "a " : c === "\r" ? "d " : c}`)}")`;

function BackgroundLayers({ design }: { design: WorkingDesign }) {
  const image = design.backgroundImage;
  if (!image || !design.backgroundImageDataUrl) return null;
  const fill: CSSProperties = { position: "absolute", inset: 0, pointerEvents: "none", borderRadius: "inherit" };
  const visibility = clamp(image.visibility ?? 1, 0, 1);
  return (
    <>
      <div
        className="bg-image-layer"
        style={{
          ...fill,
          backgroundImage: cssUrl(design.backgroundImageDataUrl),
          backgroundPosition: POSITIONS[image.position ?? ""] ?? "center",
          backgroundRepeat: image.fit === "tile" ? "repeat" : "no-repeat",
          backgroundSize: SIZES[image.fit ?? ""] ?? "auto",
          transform: FLIPS[image.flip ?? ""],
        }}
      />
      <div className="bg-tint-layer" style={{ ...fill, background: design.bg, opacity: 1 - visibility }} />
    </>
  );
}

function TitleBar({ design, machine, terminalName }: { design: WorkingDesign; machine: MachineValues | null; terminalName: string }) {
  const who = machine ? `${machine.userHost}:~` : SAMPLE_PROMPT_TITLE;
  const shell = machine?.shell ?? SAMPLE_SHELL;
  return (
    <div className="title-bar" style={{ display: "flex", alignItems: "center", gap: "8px", marginBottom: "8px", opacity: 0.9, whiteSpace: "nowrap" }}>
      <span className="title-dots" aria-hidden="true" style={{ display: "flex", gap: "5px" }}>
        {["#ff5f57", "#febc2e", "#28c840"].map((c) => (
          <span key={c} style={{ width: "10px", height: "10px", borderRadius: "50%", background: c, display: "inline-block" }} />
        ))}
      </span>
      <span className="title-text">{`${who} · ${terminalName.toLowerCase()} (${shell})`}</span>
      <span className="title-design" title={design.name} style={{ marginLeft: "auto", fontSize: "0.8em", opacity: 0.55 }}>
        {design.name}
      </span>
    </div>
  );
}

const LAYOUTS: Record<string, CSSProperties["flexDirection"]> = { top: "column", right: "row-reverse", bottom: "column-reverse" };

const STAGE_CSS = `
#terminal-canvas .zw-blink { animation: zw-cursor-blink 1.1s steps(1) infinite; }
@keyframes zw-cursor-blink { 50% { opacity: 0; } }
#terminal-canvas [data-zone] { cursor: pointer; border-radius: 4px; }
`;


/** The working design drawn as a terminal window whose areas open their inspectors. */
export function PreviewStage(props: PreviewStageProps) {
  const { design, machine, terminalName, activeZone, onSelectZone } = props;
  const { t } = useLanguage();
  const frame = useAnimationFrame(props.playback);
  const stage = useRef<HTMLDivElement>(null);
  const terminal = useRef<HTMLDivElement>(null);
  const fit = useFitScale(stage, terminal);
  const caps = design.capabilities;
  const zones: ZoneContext = { activeZone, select: onSelectZone, label: (z) => t(ZONE_LABEL_KEYS[z]) };

  const opacity = capabilityPossible(caps, "opacity_support") ? clamp(design.opacity, 0, 1) : 1;
  const blurred = design.blur && capabilityPossible(caps, "blur_support") && opacity < 1;
  const inner: CSSProperties = {
    position: "relative",
    background: withAlpha(design.bg, opacity),
    color: design.fg,
    fontFamily: design.font,
    fontSize: `${design.fontSize}px`,
    ...outlineIf(activeZone === "background"),
  };
  if (blurred) {
    inner.backdropFilter = "blur(14px)";
    inner.WebkitBackdropFilter = "blur(14px)";
  }
  if (design.padding !== null) inner.padding = `${clamp(design.padding, 0, 40)}px`;
  if (lineHeightAdjustable(caps) && design.lineHeightPercent !== 100) inner.lineHeight = (1.25 * design.lineHeightPercent) / 100;
  if (letterSpacingAdjustable(caps) && design.letterSpacingPx !== 0) inner.letterSpacing = `${design.letterSpacingPx}px`;

  return (
    <div
      id="terminal-canvas"
      ref={stage}
      className={`terminal-canvas${props.inspectorOpen ? " inspector-open" : ""}`}
      data-terminal={terminalName}
      onClick={() => onSelectZone("background")}
    >
      <style>{STAGE_CSS}</style>
      <button
        type="button"
        data-zone="background"
        className="zw-stage-window-button"
        onClick={(e) => {
          e.stopPropagation();
          onSelectZone("background");
        }}
      >
        {zones.label("background")}
      </button>
      <div className="term-fit" style={fit ? { width: `${fit.width}px`, height: `${fit.height}px` } : undefined}>
        <div id="term-inner" ref={terminal} className="term-inner" style={fit && fit.scale < 1 ? { ...inner, transform: `scale(${fit.scale})` } : inner}>
          <BackgroundLayers design={design} />
          <div className="term-content" style={{ position: "relative" }}>
            {!design.hideDecorations && <TitleBar design={design} machine={machine} terminalName={terminalName} />}
            <div className="fetch-command">
              <span style={{ color: promptSymbolColor(design.symbolColor, design.ansi) }}>❯</span> fastfetch
            </div>
            <div
              className="fetch-area"
              style={{ display: "flex", flexDirection: LAYOUTS[design.ffExtras?.logo_position ?? ""] ?? "row", gap: "18px", alignItems: "flex-start", margin: "6px 0" }}
            >
              <LogoZone design={design} distroLogoText={props.distroLogoText} frame={frame} zones={zones} />
              <SysinfoZone design={design} modules={props.fastfetchModules} machine={machine} terminalName={terminalName} zones={zones} />
            </div>
            <PromptZone design={design} modules={props.starshipModules} machine={machine} zones={zones} />
          </div>
        </div>
      </div>
    </div>
  );
}
