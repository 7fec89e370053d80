import "./imageImport.css";
import { useEffect, useMemo, useRef, useState } from "react";
import { formatColor } from "../../color";
import { errorText } from "../../errors";
import { useLanguage } from "../../i18n";
import { Button, ChipGroup, DropZone, RangeField, ToggleSwitch } from "../../inspector/controls";
import {
  DEFAULT_COLOR_SLOTS,
  DEFAULT_COLUMNS,
  MAX_COLUMNS,
  MAX_IMAGE_BYTES,
  MIN_COLUMNS,
  imageToBlocks,
  type BlockStyle,
} from "./blocks";
import { decodeImageForBlocks, type DecodedImage } from "./decode";

export interface ImageToBlocksImporterProps {
  /** The logo colour, for rows without a colour of their own. */
  defaultColor: string;
  /** The art's lines and, with colour bands, one "#rrggbb" per line. */
  onApply: (lines: string[], colors?: string[]) => void;
}

export const IMAGE_CHOOSER_TYPES = "image/png,image/jpeg,image/svg+xml,image/webp,image/bmp";
const IMAGE_NAME = /\.(png|jpe?g|svg|webp|bmp)$/i;

/** Any image type counts, also one the chooser does not offer; without a type the name decides. */
export function isImageFile(file: { type: string; name: string }): boolean {
  return file.type ? file.type.startsWith("image/") : IMAGE_NAME.test(file.name);
}

const STYLE_LABELS: Record<BlockStyle, string> = {
  solid: "logoZone.imgImportStyleSolid",
  blocks: "logoZone.imgImportStyleBlocks",
  halfblocks: "logoZone.imgImportStyleHalfblocks",
  ascii: "logoZone.imgImportStyleAscii",
};

/** Turns a dropped or chosen picture into character art and hands it to the logo's own art. */
export function ImageToBlocksImporter(props: ImageToBlocksImporterProps) {
  const { t } = useLanguage();
  const [file, setFile] = useState<File | null>(null);
  const [decoded, setDecoded] = useState<DecodedImage | null>(null);
  const [error, setError] = useState("");
  const [columns, setColumns] = useState(DEFAULT_COLUMNS);
  const [style, setStyle] = useState<BlockStyle>("solid");
  const [contrast, setContrast] = useState(0);
  const [brightness, setBrightness] = useState(0);
  const [invert, setInvert] = useState(false);
  const [colorBands, setColorBands] = useState(true);
  const lookup = useRef(t);
  lookup.current = t;
  // Only the newest decode may show its outcome.
  const generation = useRef(0);

  useEffect(() => {
    const mine = ++generation.current;
    if (!file) return;
    decodeImageForBlocks(file, columns, style, lookup.current).then(
      (next) => {
        if (mine === generation.current) setDecoded(next);
      },
      (failure: unknown) => {
        if (mine !== generation.current) return;
        setError(errorText(failure, lookup.current));
        setDecoded(null);
      },
    );
  }, [file, columns, style]);

  const result = useMemo(
    () =>
      decoded
        ? imageToBlocks(decoded.pixels, { style, contrast, brightness, invert, colorBands, maxColorSlots: DEFAULT_COLOR_SLOTS })
        : null,
    [decoded, style, contrast, brightness, invert, colorBands],
  );

  const take = (next: File) => {
    if (!isImageFile(next)) {
      setError(t("logoZone.imgImportInvalidType"));
      return;
    }
    if (next.size > MAX_IMAGE_BYTES) {
      setError(t("logoZone.imgImportTooLarge"));
      return;
    }
    setError("");
    setDecoded(null);
    setFile(next);
  };

  const reset = () => {
    generation.current++;
    setFile(null);
    setDecoded(null);
    setError("");
  };

  const apply = () => {
    if (!result) return;
    const perLine = colorBands && result.lineColors.length === result.lines.length;
    props.onApply([...result.lines], perLine ? result.lineColors.map(formatColor) : undefined);
  };

  const lineColor = (index: number) =>
    colorBands && result?.lineColors[index] ? formatColor(result.lineColors[index]) : props.defaultColor;
  const size = decoded ? `${decoded.originalWidth}×${decoded.originalHeight} px · ` : "";

  return (
    <div className="zw-image-import" data-setting-id="logo.imageToAscii">
      <div className="zw-image-import-head">
        <span className="zw-image-import-title">{t("logoZone.imgImportTitle")}</span>
        {file ? (
          <Button variant="quiet" onClick={reset}>
            {t("logoZone.imgImportReset")}
          </Button>
        ) : null}
      </div>
      <DropZone
        ariaLabel={t("logoZone.imgImportDropAria")}
        fileInputLabel={t("logoZone.imgImportFileInput")}
        accept={IMAGE_CHOOSER_TYPES}
        onFile={take}
      >
        {file ? (
          <>
            <span className="zw-drop-zone-text zw-image-import-name">{file.name}</span>
            {decoded ? <span className="zw-drop-zone-files">{size + t("logoZone.imgImportChangeHint")}</span> : null}
          </>
        ) : (
          <>
            <span className="zw-drop-zone-text">{t("logoZone.imgImportDropHint")}</span>
            <span className="zw-drop-zone-files">{t("logoZone.imgImportFormats")}</span>
          </>
        )}
      </DropZone>
      {error ? (
        <p className="zw-image-import-error" role="alert">
          {error}
        </p>
      ) : null}
      {result ? (
        <div className="zw-image-import-result">
          <pre className="zw-image-import-preview" aria-label={t("logoZone.imgImportPreviewAria")}>
            {result.lines.map((line, index) => (
              <div key={index} style={{ color: lineColor(index) }}>
                {line}
              </div>
            ))}
          </pre>
          <div className="zw-image-import-size" data-testid="image-import-size">
            {`${result.width} × ${result.height} ${t("logoZone.imgImportChars")}`}
            {colorBands && result.lineColors.length > 0 ? ` · ${result.distinctColors} ${t("logoZone.imgImportColors")}` : ""}
          </div>
        </div>
      ) : null}
      <div className="zw-image-import-row">
        <span className="zw-image-import-label">{t("logoZone.imgImportStyle")}</span>
        <ChipGroup
          ariaLabel={t("logoZone.imgImportStyle")}
          options={(Object.keys(STYLE_LABELS) as BlockStyle[]).map((value) => ({ value, label: t(STYLE_LABELS[value]) }))}
          value={style}
          onChange={(value) => setStyle(value as BlockStyle)}
        />
      </div>
      <div className="zw-image-import-row">
        <span className="zw-image-import-label">{t("logoZone.imgImportWidth")}</span>
        <RangeField
          ariaLabel={t("logoZone.imgImportWidth")}
          min={MIN_COLUMNS}
          max={MAX_COLUMNS}
          step={1}
          unit={t("logoZone.logoWidthUnit")}
          value={columns}
          onChange={(value) => setColumns(value)}
        />
      </div>
      <div className="zw-image-import-row">
        <span className="zw-image-import-label">{t("logoZone.imgImportColorBands")}</span>
        <ToggleSwitch ariaLabel={t("logoZone.imgImportColorBands")} checked={colorBands} onChange={setColorBands} />
      </div>
      <details className="zw-image-import-fine">
        <summary>{t("logoZone.imgImportFineTune")}</summary>
        <div className="zw-image-import-row">
          <span className="zw-image-import-label">{t("logoZone.imgImportContrast")}</span>
          <RangeField ariaLabel={t("logoZone.imgImportContrast")} min={-60} max={60} step={5} value={contrast} onChange={setContrast} />
        </div>
        <div className="zw-image-import-row">
          <span className="zw-image-import-label">{t("logoZone.imgImportBrightness")}</span>
          <RangeField
            ariaLabel={t("logoZone.imgImportBrightness")}
            min={-50}
            max={50}
            step={5}
            value={brightness}
            onChange={setBrightness}
          />
        </div>
        <div className="zw-image-import-row">
          <span className="zw-image-import-label">{t("logoZone.imgImportInvert")}</span>
          <ToggleSwitch ariaLabel={t("logoZone.imgImportInvert")} checked={invert} onChange={setInvert} />
        </div>
      </details>
      <Button variant="primary" disabled={!result} onClick={apply}>
        {t("logoZone.imgImportApply")}
      </Button>
    </div>
  );
}
