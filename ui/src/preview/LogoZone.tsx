import type { CSSProperties } from "react";
import { gradient } from "../color";
import { SAMPLE_LOGOS, type WorkingDesign } from "../design";
import { useLanguage } from "../i18n";
import type { AnimationLines } from "./animation";
import { clamp } from "./text";
import { outlineIf, zoneProps, type ZoneContext } from "./zone";

const GENERATED_STYLES = ["generated", "block", "emblem"];
const SMALL: CSSProperties = { fontSize: "10px", lineHeight: 1.12 };

const tooBig = (lines: string[]) => lines.length > 14 || lines.some((l) => [...l].length > 30);

export function logoText(design: WorkingDesign, distroLogoText: string | null): string {
  const style = design.logoStyle;
  if (style === "custom" && design.logoText) return design.logoText;
  if (GENERATED_STYLES.includes(style) && design.logoPreviewText) return design.logoPreviewText;
  if (distroLogoText) return distroLogoText;
  const sample = Object.prototype.hasOwnProperty.call(SAMPLE_LOGOS, style) ? SAMPLE_LOGOS[style] : SAMPLE_LOGOS.minimal;
  return sample.join("\n");
}

export function logoLineColors(design: WorkingDesign, lines: number): string[] {
  const style = design.logoStyle;
  if (style === "custom" && design.logoLineColors && design.logoLineColors.length === lines) return design.logoLineColors;
  const graded = GENERATED_STYLES.includes(style) || style === "custom";
  if (graded && design.logoGradientTo && lines > 1) return gradient(lines, design.logoColor, design.logoGradientTo);
  return Array.from({ length: lines }, () => design.logoColor);
}

const rgb = (c: { r: number; g: number; b: number }) => `rgb(${c.r}, ${c.g}, ${c.b})`;

function Frame({ lines }: { lines: AnimationLines }) {
  const texts = lines.map((l) => l.map((r) => r.text).join(""));
  return (
    <div className="logo-text logo-frame" style={{ whiteSpace: "pre", ...(tooBig(texts) ? SMALL : {}) }}>
      {lines.map((line, i) => (
        <div key={i} className="logo-line">
          {texts[i] === "" ? " " : line.map((run, j) => (
            <span key={j} style={run.color ? { color: rgb(run.color) } : undefined}>
              {run.text}
            </span>
          ))}
        </div>
      ))}
    </div>
  );
}

export interface LogoZoneProps {
  design: WorkingDesign;
  distroLogoText: string | null;
  frame: AnimationLines | null;
  zones: ZoneContext;
}

export function LogoZone({ design, distroLogoText, frame, zones }: LogoZoneProps) {
  const { t } = useLanguage();
  const active = zones.activeZone === "logo";
  let body;
  if (!design.showLogo) {
    body = <div className="zone-hidden" style={HIDDEN_BOX}>{t("preview.logoHidden")}</div>;
  } else if (design.logoStyle === "image" && design.logoImageDataUrl) {
    const width = clamp(Number.isFinite(design.logoWidth ?? NaN) ? (design.logoWidth as number) : 28, 14, 48);
    body = (
      <img
        className="logo-image"
        src={design.logoImageDataUrl}
        alt=""
        style={{ width: `${width}ch`, maxHeight: "380px", height: "auto", objectFit: "contain", borderRadius: "6px" }}
      />
    );
  } else if (frame) {
    body = <Frame lines={frame} />;
  } else {
    const lines = logoText(design, distroLogoText).split("\n");
    const colors = logoLineColors(design, lines.length);
    body = (
      <div className="logo-text" style={{ whiteSpace: "pre", ...(tooBig(lines) ? SMALL : {}) }}>
        {lines.map((line, i) => (
          <div key={i} className="logo-line" style={{ color: colors[i] }}>
            {line === "" ? " " : line}
          </div>
        ))}
      </div>
    );
  }
  return (
    <div className="logo-zone" {...zoneProps(zones, "logo")} style={{ flex: "none", ...outlineIf(active) }}>
      {body}
    </div>
  );
}

export const HIDDEN_BOX: CSSProperties = {
  opacity: 0.5,
  border: "1px dashed currentColor",
  borderRadius: "4px",
  padding: "6px 10px",
};
