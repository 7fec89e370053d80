// The font and cursor zone: family, size, spacing, cursor shape, blink, trail and colour, the
// check for the symbol glyphs, and the symbol browser.
import { useEffect, useRef, useState } from "react";
import { SystemApi } from "../../bridge/systemApi";
import { WorkbenchApi } from "../../bridge/workbenchApi";
import { shownCursorColor } from "../../design/record";
import { useLanguage } from "../../i18n";
import { capabilityControls } from "../../inspector/capabilities";
import { Button, ColorField, RangeField, SegmentedControl, ToggleSwitch } from "../../inspector/controls";
import { SymbolPicker } from "../../symbols";
import type { ZoneInspectorProps } from "../../workbench/zoneInspectorProps";
import { useOpeningRead, useSerialSaves, ZoneFrame } from "../zoneKit";
import { familyOptions, glyphHint, GLYPH_PROBE, allSupported, readFontList, SIZE_REST_MS } from "./rules";
import "../zones.css";

// Unsupported entries appear in this order; the font size is never gated.
const GATED = [
  { feature: "font_custom", key: "fontCursorZone.fontFamily" },
  { feature: "cursor_shape", key: "fontCursorZone.cursorShape" },
  { feature: "cursor_blink", key: "fontCursorZone.cursorBlink" },
  { feature: "cursor_color", key: "fontCursorZone.cursorColor" },
  { feature: "cursor_trail", key: "fontCursorZone.cursorTrail", advanced: 1 },
  { feature: "font_line_height", key: "fontCursorZone.lineHeight", advanced: 1 },
  { feature: "font_letter_spacing", key: "fontCursorZone.letterSpacing", advanced: 1 },
];

const CURSOR_STYLES = ["block", "beam", "underline"] as const;
export const CURSOR_LABELS: Record<string, string> = {
  block: "fontCursorZone.cursorBlock",
  beam: "fontCursorZone.cursorBeam",
  underline: "fontCursorZone.cursorUnderline",
};

export function FontCursorZone(props: ZoneInspectorProps) {
  const { t } = useLanguage();
  const d = props.design;
  const b = props.baseline;
  const tid = d.terminalId;
  const enqueue = useSerialSaves(props.onError);
  const fonts = useOpeningRead(WorkbenchApi.listMonospaceFonts, readFontList);
  const [glyphResult, setGlyphResult] = useState<string | null>(null);
  const sizeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const gate = capabilityControls(d, props.terminalName, GATED.map((g) => ({ feature: g.feature, label: t(g.key), advanced: g.advanced })), t);
  const refresh = () => props.refreshDraft();

  // The result belongs to one family on one terminal.
  useEffect(() => setGlyphResult(null), [d.fontFamily, tid]);

  const cancelSizeSave = () => {
    if (sizeTimer.current !== null) clearTimeout(sizeTimer.current);
    sizeTimer.current = null;
  };
  // A pending size save does not outlive the zone.
  useEffect(() => cancelSizeSave, []);

  const fontCursor = (family: string, size: number, style: string) =>
    enqueue(async () => {
      await WorkbenchApi.saveDraftFontCursor(tid, family, size, style);
      await refresh();
    });
  const spacing = (lineHeight: number | null, letterSpacing: number | null) =>
    enqueue(async () => {
      await WorkbenchApi.saveDraftFontSpacing(tid, lineHeight, letterSpacing);
      await refresh();
    });
  const effects = (blink: boolean, trail: boolean) =>
    enqueue(async () => {
      await WorkbenchApi.saveDraftCursorEffects(tid, blink, trail);
      await refresh();
    });
  const cursorColor = (hex: string | null) =>
    enqueue(async () => {
      await WorkbenchApi.saveDraftCursorColor(tid, hex);
      await refresh();
    });

  const size = (value: number, dragging: boolean) => {
    cancelSizeSave();
    if (!dragging) {
      void fontCursor(d.fontFamily, value, d.cursorStyle);
      return;
    }
    sizeTimer.current = setTimeout(() => {
      sizeTimer.current = null;
      void fontCursor(d.fontFamily, value, d.cursorStyle);
    }, SIZE_REST_MS);
  };

  const glyphCheck = async () => {
    try {
      const answer = await SystemApi.checkGlyphSupport(d.fontFamily, GLYPH_PROBE);
      if (allSupported(answer)) {
        setGlyphResult(t("fontCursorZone.glyphSupported", { font: d.fontFamily }));
        return;
      }
      const hints = await SystemApi.fontInstallHints().catch(() => null);
      const hint = glyphHint(hints) ?? t("fontCursorZone.glyphHintFallback");
      setGlyphResult(t("fontCursorZone.glyphIncomplete", { hint }));
    } catch (error) {
      props.onError(error);
    }
  };

  const reset = () =>
    enqueue(async () => {
      if (!b) return;
      await WorkbenchApi.saveDraftFontCursor(tid, b.fontFamily, b.fontSize, b.cursorStyle);
      await WorkbenchApi.saveDraftCursorEffects(tid, b.cursorBlink, b.cursorTrail);
      const lineHeightUsable = gate.drawn("font_line_height");
      const letterSpacingUsable = gate.drawn("font_letter_spacing");
      if (lineHeightUsable || letterSpacingUsable) {
        await WorkbenchApi.saveDraftFontSpacing(
          tid,
          lineHeightUsable ? (b.lineHeightPercent ?? 100) : null,
          letterSpacingUsable ? (b.letterSpacingPx ?? 0) : null,
        );
      }
      if ((d.cursorColor ?? "") !== (b.cursorColor ?? "")) await WorkbenchApi.saveDraftCursorColor(tid, b.cursorColor ?? null);
      await refresh();
    });

  const advancedCount = 5 - gate.advancedHidden;
  const basic = (
    <>
      {gate.drawn("font_custom") && (
        <div className="zw-zone-field" data-setting-id="fontCursor.fontFamily">
          <span className="zw-zone-label">{t("fontCursorZone.fontFamily")}</span>
          <select
            className="zw-zone-select"
            aria-label={t("fontCursorZone.fontFamily")}
            value={d.fontFamily}
            onChange={(event) => {
              if (event.target.value !== "") void fontCursor(event.target.value, d.fontSize, d.cursorStyle);
            }}
          >
            {familyOptions(d.fontFamily, fonts, t).map((option) => (
              <option key={`${option.value}\u0000${option.label}`} value={option.value}>
                {option.label}
              </option>
            ))}
          </select>
        </div>
      )}
      <div className="zw-zone-field" data-setting-id="fontCursor.fontSize">
        <span className="zw-zone-label">{t("fontCursorZone.fontSize")}</span>
        <RangeField ariaLabel={t("fontCursorZone.fontSize")} value={d.fontSize} min={8} max={72} unit="px" onChange={size} />
      </div>
      {gate.drawn("cursor_shape") && (
        <div className="zw-zone-field" data-setting-id="fontCursor.cursorShape">
          <span className="zw-zone-label">{t("fontCursorZone.cursorShape")}</span>
          <SegmentedControl
            ariaLabel={t("fontCursorZone.cursorShape")}
            options={CURSOR_STYLES.map((style) => ({ value: style, label: t(CURSOR_LABELS[style]) }))}
            value={d.cursorStyle}
            onChange={(style) => void fontCursor(d.fontFamily, d.fontSize, style)}
          />
        </div>
      )}
      {gate.drawn("cursor_blink") && (
        <div className="zw-zone-field zw-zone-row" data-setting-id="fontCursor.cursorBlink">
          <span className="zw-zone-label">{t("fontCursorZone.cursorBlink")}</span>
          <ToggleSwitch
            ariaLabel={t("fontCursorZone.cursorBlink")}
            checked={d.cursorBlink}
            onChange={(blink) => void effects(blink, d.cursorTrail)}
          />
        </div>
      )}
      {gate.drawn("cursor_color") && (
        <div className="zw-zone-field" data-setting-id="fontCursor.cursorColor">
          <div className="zw-zone-row">
            <span className="zw-zone-label">{t("fontCursorZone.cursorColor")}</span>
            {d.cursorColor && (
              <Button variant="quiet" onClick={() => void cursorColor(null)}>
                {t("fontCursorZone.cursorColorDefault")}
              </Button>
            )}
          </div>
          <ColorField
            ariaLabel={t("fontCursorZone.cursorColor")}
            value={shownCursorColor(d)}
            suggestions={[d.accent, d.fg, d.logoColor, d.sysinfoColor]}
            onChange={(hex) => void cursorColor(hex)}
          />
        </div>
      )}
    </>
  );

  const advanced = (
    <>
      {gate.drawn("cursor_trail") && (
        <div className="zw-zone-field zw-zone-row" data-setting-id="fontCursor.cursorTrail">
          <span className="zw-zone-label">{t("fontCursorZone.cursorTrail")}</span>
          <ToggleSwitch
            ariaLabel={t("fontCursorZone.cursorTrail")}
            checked={d.cursorTrail}
            onChange={(trail) => void effects(d.cursorBlink, trail)}
          />
        </div>
      )}
      {gate.drawn("font_line_height") && (
        <div className="zw-zone-field" data-setting-id="fontCursor.lineHeight">
          <div className="zw-zone-row">
            <span className="zw-zone-label">{t("fontCursorZone.lineHeight")}</span>
            {d.lineHeightPercent !== 100 && (
              <Button variant="quiet" data-testid="line-height-default" onClick={() => void spacing(100, null)}>
                {t("fontCursorZone.spacingDefault")}
              </Button>
            )}
          </div>
          <RangeField
            ariaLabel={t("fontCursorZone.lineHeight")}
            value={d.lineHeightPercent}
            min={90}
            max={160}
            unit="%"
            onChange={(value) => void spacing(value, null)}
          />
          <p className="zw-zone-hint">{t("fontCursorZone.lineHeightHint")}</p>
        </div>
      )}
      {gate.drawn("font_letter_spacing") && (
        <div className="zw-zone-field" data-setting-id="fontCursor.letterSpacing">
          <div className="zw-zone-row">
            <span className="zw-zone-label">{t("fontCursorZone.letterSpacing")}</span>
            {d.letterSpacingPx !== 0 && (
              <Button variant="quiet" data-testid="letter-spacing-default" onClick={() => void spacing(null, 0)}>
                {t("fontCursorZone.spacingDefault")}
              </Button>
            )}
          </div>
          <RangeField
            ariaLabel={t("fontCursorZone.letterSpacing")}
            value={d.letterSpacingPx}
            min={-2}
            max={6}
            unit="px"
            onChange={(value) => void spacing(null, value)}
          />
        </div>
      )}
      <div className="zw-zone-field" data-setting-id="fontCursor.glyphCheck">
        <span className="zw-zone-label">{t("fontCursorZone.glyphCheckLabel")}</span>
        <div className="zw-zone-buttons">
          <Button onClick={() => void glyphCheck()}>{t("fontCursorZone.glyphCheckBtn")}</Button>
        </div>
        {glyphResult && (
          <p className="zw-zone-note" data-testid="glyph-result" role="status">
            {glyphResult}
          </p>
        )}
      </div>
      <div className="zw-zone-field" data-setting-id="fontCursor.symbolBrowse">
        <span className="zw-zone-label">{t("fontCursorZone.symbolBrowse")}</span>
        <p className="zw-zone-hint">{t("fontCursorZone.symbolBrowseHint")}</p>
        <SymbolPicker variant="button" />
      </div>
    </>
  );

  return (
    <ZoneFrame zone={props} compare="fontCursor" texts="fontCursorZone" t={t} onReset={() => void reset()} advanced={advanced} advancedCount={advancedCount} unsupported={gate.unsupported}>
      {basic}
    </ZoneFrame>
  );
}
