// The window zone: colours, scheme, terminal colours, transparency, padding, borderless window,
// background image and wallpaper colours, with the readability note and its repair.
import { useMemo, useState } from "react";
import { WorkbenchApi } from "../../bridge/workbenchApi";
import { SystemApi } from "../../bridge/systemApi";
import { repairAll } from "../../color";
import { capabilityPossible, catalogueDisplayName, fastfetchArgs, type FastfetchArgs } from "../../design";
import { isObject } from "../../design/values";
import { useEntryDrop } from "../../dialogs/entryDropGuard";
import { useLanguage } from "../../i18n";
import { capabilityControls } from "../../inspector/capabilities";
import { Button, ChipGroup, ColorField, DropZone, RangeField, ToggleSwitch } from "../../inspector/controls";
import type { ZoneInspectorProps } from "../../workbench/zoneInspectorProps";
import { capabilityEntry, useOpeningRead, useSerialSaves, ZoneFrame } from "../zoneKit";
import {
  BG_FITS,
  BG_FLIPS,
  BG_IMAGE_TYPES,
  BG_POSITIONS,
  VISIBILITY_WARN_ABOVE,
  capitalised,
  contrastNote,
  contrastRatioText,
  imageFileProblem,
  pressedPreset,
  readImagePick,
  readPresets,
  roleColour,
  type ImagePick,
  type PalettePreset,
} from "./rules";
import "../zones.css";

// Unsupported entries appear in this order; the image extras are never listed.
const GATED = [
  { feature: "custom_palette", key: "windowZone.ansi", advanced: 1 },
  { feature: "padding", key: "windowZone.padding", advanced: 1 },
  { feature: "background_image", key: "windowZone.bgImage" },
  { feature: "hide_decorations", key: "windowZone.hideDecorations", advanced: 1 },
  { feature: "opacity_support", key: "windowZone.opacity" },
  { feature: "blur_support", key: "windowZone.blur" },
];

const SAMPLE: [string, number][] = [
  ["~/projekte", 4],
  ["main", 5],
  ["+12", 2],
  ["-3", 1],
  ["warn", 3],
  ["info", 6],
];

/** Reads a file as a data URL; null when it cannot be read. */
function readDataUrl(file: File): Promise<string | null> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === "string" ? reader.result : null);
    reader.onerror = () => resolve(null);
    try {
      reader.readAsDataURL(file);
    } catch {
      resolve(null);
    }
  });
}

/** The catalogue's palette presets; when it gives none, the zone reads them once itself. */
function usePalettePresets(fromCatalogue: readonly unknown[]): PalettePreset[] {
  const given = useMemo(() => readPresets(fromCatalogue), [fromCatalogue]);
  const loaded = useOpeningRead(WorkbenchApi.listPalettePresets, readPresets, given.length === 0);
  return given.length === 0 ? loaded : given;
}

export function WindowZone(props: ZoneInspectorProps) {
  const { t, language } = useLanguage();
  const d = props.design;
  const b = props.baseline;
  const tid = d.terminalId;
  const enqueue = useSerialSaves(props.onError);
  const presets = usePalettePresets(props.palettePresets);
  const [chosenPreset, setChosenPreset] = useState<string | null>(null);
  const [selectedAnsi, setSelectedAnsi] = useState<number | null>(null);
  const [dropMessage, setDropMessage] = useState<string | null>(null);

  const gate = capabilityControls(d, props.terminalName, GATED.map((g) => ({ feature: g.feature, label: t(g.key), advanced: g.advanced })), t);
  const imageBlock = gate.drawn("background_image");
  const image = d.backgroundImage;
  const imageSet = imageBlock && image !== null && image.path !== "";
  const extra = (option: string) => imageSet && capabilityPossible(d.capabilities, `background_image_${option}`);
  const ansiShown = gate.drawn("custom_palette") && d.ansi.length === 16;
  const advancedCount = 1 + (gate.drawn("custom_palette") ? 1 : 0) + (gate.drawn("padding") ? 1 : 0) + (gate.drawn("hide_decorations") ? 1 : 0) + (imageSet ? 1 : 0);

  const refresh = () => props.refreshDraft();
  const showPicture = (dataUrl: string | null) => props.showBackgroundPicture?.(dataUrl);

  const confirmDrop = useEntryDrop();
  /** A new text colour lets the system-information values follow it, which is a fastfetch save. */
  const valuesFollow = (fg: string) => fg.toLowerCase() !== d.fg.toLowerCase() && Boolean(d.valueColor);
  const saveColors = async (bg: string, fg: string) => {
    await WorkbenchApi.saveDraftColors(tid, bg, fg);
    if (valuesFollow(fg)) await WorkbenchApi.saveDraftFastfetch(fastfetchArgs(d, { sysinfoValueColor: "" }));
  };
  const colors = async (bg: string, fg: string) => {
    if (valuesFollow(fg) && !(await confirmDrop(d))) return;
    await enqueue(async () => {
      await saveColors(bg, fg);
      await refresh();
    });
  };
  const transparency = (opacity: number, blur: boolean) =>
    enqueue(async () => {
      await WorkbenchApi.saveDraftTransparency(opacity, blur);
      await refresh();
    });
  const windowDetails = (ansi: string[] | null, padding: number | null, hideDecorations?: boolean) =>
    enqueue(async () => {
      await WorkbenchApi.saveDraftWindowDetails(tid, ansi, padding, hideDecorations);
      await refresh();
    });
  const imageField = (change: Parameters<typeof WorkbenchApi.saveDraftBackgroundImage>[1]) =>
    enqueue(async () => {
      await WorkbenchApi.saveDraftBackgroundImage(tid, change);
      await refresh();
    });

  /** Sets a picked image; the preview gets its picture only once the draft holds it. */
  const setImage = async (pick: ImagePick) => {
    await WorkbenchApi.saveDraftBackgroundImage(tid, { path: pick.path });
    await refresh();
    showPicture(pick.data_url);
    props.onToast(t("windowZone.bgImageSet"));
  };

  const pickImage = () =>
    enqueue(async () => {
      setDropMessage(null);
      const pick = readImagePick(await WorkbenchApi.pickBackgroundImageFile());
      if (pick) await setImage(pick);
    });
  const desktopImage = () =>
    enqueue(async () => {
      setDropMessage(null);
      const pick = readImagePick(await WorkbenchApi.adoptDesktopWallpaper());
      if (!pick) {
        props.onToast(t("windowZone.bgImageNotFound"));
        return;
      }
      await setImage(pick);
    });
  const imageFile = (file: File | null | undefined) => {
    if (!file) return Promise.resolve();
    const problem = imageFileProblem(file);
    if (problem) {
      setDropMessage(t(problem));
      return Promise.resolve();
    }
    setDropMessage(null);
    return enqueue(async () => {
      const url = await readDataUrl(file);
      const comma = url === null ? -1 : url.indexOf(",");
      if (url === null || comma < 0) {
        setDropMessage(t("windowZone.bgImageReadFailed"));
        return;
      }
      const pick = readImagePick(await WorkbenchApi.importBackgroundImageBytes(file.name, url.slice(comma + 1)));
      if (pick) await setImage(pick);
    });
  };
  const removeImage = () =>
    enqueue(async () => {
      await WorkbenchApi.saveDraftBackgroundImage(tid, { path: "" });
      await refresh();
      showPicture(null);
      props.onToast(t("windowZone.bgImageRemoved"));
    });

  const wallpaperColors = (fromCurrent: boolean) =>
    enqueue(async () => {
      let path: unknown;
      if (fromCurrent) {
        const found = await SystemApi.detectWallpaper();
        path = isObject(found) ? found.path : null;
      } else {
        path = await SystemApi.pickWallpaperFile();
      }
      if (typeof path !== "string" || path === "") {
        props.onToast(t("windowZone.wallpaperNotFound"));
        return;
      }
      const palette = await SystemApi.deriveGeneratedPalette(path, "dark");
      const roles = isObject(palette) && isObject(palette.roles) ? palette.roles : {};
      const fg = roleColour(roles.foreground, d.fg);
      if (valuesFollow(fg) && !(await confirmDrop(d))) return;
      await saveColors(roleColour(roles.background, d.bg), fg);
      await refresh();
      props.onToast(t("windowZone.wallpaperApplied"));
    });

  const repairContrast = async () => {
    const fix = repairAll(d);
    const ff: FastfetchArgs = {};
    if (fix.logoColor) ff.logoColor = fix.logoColor;
    if (fix.sysinfoColor) ff.sysinfoColor = fix.sysinfoColor;
    if (fix.valueColor) ff.sysinfoValueColor = fix.valueColor;
    if (fix.groupColors) ff.groupColors = fix.groupColors;
    const fetchSave = Object.keys(ff).length > 0;
    if (fetchSave && !(await confirmDrop(d))) return;
    await enqueue(async () => {
      if (fix.fg) await WorkbenchApi.saveDraftColors(tid, d.bg, fix.fg);
      if (fix.cursorColor) await WorkbenchApi.saveDraftCursorColor(tid, fix.cursorColor);
      if (fetchSave) await WorkbenchApi.saveDraftFastfetch(fastfetchArgs(d, ff));
      if (fix.accent || fix.segColors) {
        await WorkbenchApi.saveDraftPromptColors(fix.accent ?? d.accent, { ...d.segColors, ...(fix.segColors ?? {}) });
      }
      await refresh();
      props.onToast(t("windowZone.contrastFixed"));
    });
  };

  const reset = () =>
    enqueue(async () => {
      if (!b) return;
      await WorkbenchApi.saveDraftColors(tid, b.bg, b.fg);
      await WorkbenchApi.saveDraftTransparency(b.opacity, b.blur);
      const paletteUsable = gate.drawn("custom_palette");
      const paddingUsable = gate.drawn("padding");
      const borderlessUsable = gate.drawn("hide_decorations");
      let ansi: string[] | null = null;
      if (paletteUsable && b.ansi.length === 16) ansi = [...b.ansi];
      else if (paletteUsable && b.ansi.length === 0 && d.ansi.length === 16) ansi = [];
      const padding = paddingUsable && b.padding !== null ? b.padding : null;
      if (borderlessUsable || ansi !== null || padding !== null) {
        await WorkbenchApi.saveDraftWindowDetails(tid, ansi, padding, borderlessUsable ? b.hideDecorations : undefined);
      }
      if (paddingUsable && b.padding === null && d.padding !== null) await WorkbenchApi.clearDraftPadding(tid);
      if (imageBlock) {
        const bi = b.backgroundImage;
        await WorkbenchApi.saveDraftBackgroundImage(tid, bi ? { ...bi } : { path: "" });
      }
      await refresh();
      // After the refresh, which drops a picture whose path changed.
      if (imageBlock) showPicture(b.backgroundImage ? b.backgroundImageDataUrl : null);
    });

  const pressed = pressedPreset(presets, chosenPreset, d.bg, d.fg);
  const presetSuggestions = (field: "bg_hex" | "fg_hex") => presets.map((p) => p[field]);
  const note = contrastNote(d);
  const area = (id: string) => t(`windowZone.contrastArea_${id}`);
  const ansiName = (i: number) => t(`windowZone.ansiNames.${i}`);
  const imagePartial = capabilityEntry(d.capabilities, "background_image");

  const basic = (
    <>
      {presets.length > 0 && (
        <div className="zw-zone-field" data-setting-id="window.colorScheme">
          <ChipGroup
            ariaLabel={t("windowZone.colorScheme")}
            options={presets.map((p) => ({ value: p.id, label: catalogueDisplayName(t, "preset", p.id, p.name) }))}
            value={pressed ?? ""}
            onChange={(id) => {
              const preset = presets.find((p) => p.id === id);
              if (!preset) return;
              setChosenPreset(id);
              void colors(preset.bg_hex, preset.fg_hex);
            }}
          />
        </div>
      )}
      <div className="zw-zone-field" data-setting-id="window.background">
        <span className="zw-zone-label">{t("windowZone.background")}</span>
        <ColorField
          ariaLabel={t("windowZone.background")}
          value={d.bg}
          suggestions={[...(b ? [b.bg] : []), d.bg, ...presetSuggestions("bg_hex")]}
          onChange={(bg) => void colors(bg, d.fg)}
        />
      </div>
      <div className="zw-zone-field" data-setting-id="window.foreground">
        <span className="zw-zone-label">{t("windowZone.foreground")}</span>
        <ColorField
          ariaLabel={t("windowZone.foreground")}
          value={d.fg}
          suggestions={[...(b ? [b.fg] : []), d.fg, ...presetSuggestions("fg_hex")]}
          onChange={(fg) => void colors(d.bg, fg)}
        />
      </div>
      <div className="zw-zone-field" data-testid="contrast-note">
        {note.kind === "invalid" && <p className="zw-zone-note">{t("windowZone.contrastInvalid")}</p>}
        {note.kind === "ok" && (
          <p className="zw-zone-note">
            {t("windowZone.contrastOk", { area: area(note.weakest.id), ratio: contrastRatioText(note.weakest.ratio, language) })}
          </p>
        )}
        {note.kind === "bad" && (
          <>
            <p className="zw-zone-warning" role="status">
              {t("windowZone.contrastBad", {
                list: note.failing.map((c) => `${area(c.id)} (${contrastRatioText(c.ratio, language)} : 1)`).join(", "),
              })}
            </p>
            <Button variant="quiet" onClick={() => void repairContrast()}>
              {t("windowZone.contrastFix")}
            </Button>
          </>
        )}
      </div>
      {gate.drawn("opacity_support") && (
        <div className="zw-zone-field" data-setting-id="window.opacity">
          <span className="zw-zone-label">{t("windowZone.opacity")}</span>
          <RangeField
            ariaLabel={t("windowZone.opacity")}
            value={Math.round(d.opacity * 100)}
            min={50}
            max={100}
            unit="%"
            onChange={(value) => void transparency(value / 100, d.blur)}
          />
        </div>
      )}
      {gate.drawn("blur_support") && (
        <div className="zw-zone-field zw-zone-row" data-setting-id="window.blur">
          <span className="zw-zone-label">{t("windowZone.blur")}</span>
          <ToggleSwitch ariaLabel={t("windowZone.blur")} checked={d.blur} onChange={(blur) => void transparency(d.opacity, blur)} />
        </div>
      )}
      {imageBlock && (
        <div className="zw-zone-field" data-setting-id="window.backgroundImage">
          <span className="zw-zone-label">{t("windowZone.bgImage")}</span>
          {imagePartial.status === "partial" && imagePartial.reason !== "" && <p className="zw-zone-note">{imagePartial.reason}</p>}
          {imageSet && !d.backgroundImageDataUrl && <p className="zw-zone-note">{t("windowZone.bgImageNotShown")}</p>}
          <DropZone
            ariaLabel={t("windowZone.bgImageDropAria")}
            fileInputLabel={t("windowZone.bgImageFileInput")}
            accept={BG_IMAGE_TYPES.join(",")}
            className="zw-bg-drop"
            onFile={(file) => void imageFile(file)}
          >
            {imageSet && d.backgroundImageDataUrl && (
              <img className="zw-bg-thumb" src={d.backgroundImageDataUrl} alt={t("windowZone.bgImageThumb")} />
            )}
            <span>{t("windowZone.bgImageDrop")}</span>
            <span className="zw-zone-hint">{t("windowZone.bgImageFormats")}</span>
          </DropZone>
          {dropMessage && (
            <p className="zw-zone-warning" role="alert">
              {dropMessage}
            </p>
          )}
          <div className="zw-zone-buttons">
            <Button onClick={() => void pickImage()}>{t("windowZone.bgImagePick")}</Button>
            <Button onClick={() => void desktopImage()}>{t("windowZone.bgImageDesktop")}</Button>
            {imageSet && (
              <Button variant="quiet" onClick={() => void removeImage()}>
                {t("windowZone.bgImageRemove")}
              </Button>
            )}
          </div>
        </div>
      )}
      {imageSet && (
        <>
          <div className="zw-zone-field" data-setting-id="window.bgFit">
            <span className="zw-zone-label">{t("windowZone.bgFit")}</span>
            <ChipGroup
              ariaLabel={t("windowZone.bgFit")}
              options={BG_FITS.map((fit) => ({ value: fit, label: t(`windowZone.bgFit${capitalised(fit)}`) }))}
              value={image!.fit ?? ""}
              onChange={(fit) => void imageField({ fit })}
            />
          </div>
          <div className="zw-zone-field" data-setting-id="window.bgVisibility">
            <span className="zw-zone-label">{t("windowZone.bgVisibility")}</span>
            <RangeField
              ariaLabel={t("windowZone.bgVisibility")}
              value={Math.round((image!.visibility ?? 0) * 100)}
              min={0}
              max={100}
              unit="%"
              onChange={(value) => void imageField({ visibility: value / 100 })}
            />
            {(image!.visibility ?? 0) > VISIBILITY_WARN_ABOVE && (
              <p className="zw-zone-warning">{t("windowZone.bgVisibilityWarn")}</p>
            )}
          </div>
        </>
      )}
    </>
  );

  const ansiSelected = ansiShown && selectedAnsi !== null ? selectedAnsi : null;
  const advanced = (
    <>
      {ansiShown && (
        <div className="zw-zone-field" data-setting-id="window.ansi">
          <span className="zw-zone-label">{t("windowZone.ansi")}</span>
          <div className="zw-ansi-grid">
            {d.ansi.map((hex, i) => (
              <button
                key={i}
                type="button"
                className="zw-ansi-swatch"
                style={{ background: hex }}
                aria-label={t("windowZone.ansiColor", { index: i })}
                aria-pressed={ansiSelected === i}
                title={`${i} · ${ansiName(i)} · ${hex}`}
                onClick={() => setSelectedAnsi(ansiSelected === i ? null : i)}
              />
            ))}
          </div>
          <div className="zw-ansi-sample" style={{ background: d.bg, color: d.fg }} data-testid="ansi-sample">
            {SAMPLE.map(([text, index]) => (
              <span key={text} style={{ color: d.ansi[index] }}>
                {text}{" "}
              </span>
            ))}
          </div>
          {ansiSelected === null ? (
            <p className="zw-zone-hint">{t("windowZone.ansiHint")}</p>
          ) : (
            <>
              <p className="zw-zone-hint">
                {t("windowZone.ansiSelected", { index: ansiSelected, name: ansiName(ansiSelected), hex: d.ansi[ansiSelected] })}
              </p>
              <ColorField
                ariaLabel={t("windowZone.ansiEdit", { index: ansiSelected })}
                value={d.ansi[ansiSelected]}
                suggestions={[...(b && b.ansi.length === 16 ? [b.ansi[ansiSelected]] : []), d.fg, d.bg]}
                onChange={(hex) => {
                  const list = [...d.ansi];
                  list[ansiSelected] = hex.toLowerCase();
                  void windowDetails(list, null);
                }}
              />
            </>
          )}
        </div>
      )}
      {gate.drawn("padding") && (
        <div className="zw-zone-field" data-setting-id="window.padding">
          <span className="zw-zone-label">{t("windowZone.padding")}</span>
          <RangeField
            ariaLabel={t("windowZone.padding")}
            value={d.padding ?? 0}
            min={0}
            max={40}
            unit="px"
            onChange={(padding) => void windowDetails(null, padding)}
          />
          <p className="zw-zone-hint">{t("windowZone.paddingHint")}</p>
        </div>
      )}
      {gate.drawn("hide_decorations") && (
        <div className="zw-zone-field" data-setting-id="window.hideDecorations">
          <div className="zw-zone-row">
            <span className="zw-zone-label">{t("windowZone.hideDecorations")}</span>
            <ToggleSwitch
              ariaLabel={t("windowZone.hideDecorations")}
              checked={d.hideDecorations}
              onChange={(hide) => void windowDetails(null, null, hide)}
            />
          </div>
          <p className="zw-zone-hint">{t("windowZone.hideDecorationsHint")}</p>
        </div>
      )}
      {extra("position") && (
        <div className="zw-zone-field" data-setting-id="window.bgPosition">
          <span className="zw-zone-label">{t("windowZone.bgPosition")}</span>
          <div className="zw-bg-position" role="group" aria-label={t("windowZone.bgPosition")}>
            {BG_POSITIONS.map((position) => (
              <button
                key={position}
                type="button"
                className="zw-bg-position-cell"
                aria-label={t(`windowZone.bgPos_${position}`)}
                title={t(`windowZone.bgPos_${position}`)}
                aria-pressed={image!.position === position}
                onClick={() => void imageField({ position })}
              />
            ))}
          </div>
        </div>
      )}
      {extra("scaling") && (
        <>
          <div className="zw-zone-field zw-zone-row" data-setting-id="window.bgLinear">
            <span className="zw-zone-label">{t("windowZone.bgLinear")}</span>
            <ToggleSwitch ariaLabel={t("windowZone.bgLinear")} checked={image!.linear === true} onChange={(linear) => void imageField({ linear })} />
          </div>
          <div className="zw-zone-field zw-zone-row" data-setting-id="window.bgTintGaps">
            <span className="zw-zone-label">{t("windowZone.bgTintGaps")}</span>
            <ToggleSwitch
              ariaLabel={t("windowZone.bgTintGaps")}
              checked={image!.tintGaps === true}
              onChange={(tintGaps) => void imageField({ tintGaps })}
            />
          </div>
        </>
      )}
      {extra("flip") && (
        <div className="zw-zone-field" data-setting-id="window.bgFlip">
          <span className="zw-zone-label">{t("windowZone.bgFlip")}</span>
          <ChipGroup
            ariaLabel={t("windowZone.bgFlip")}
            options={BG_FLIPS.map((flip) => ({ value: flip, label: t(`windowZone.bgFlip${capitalised(flip)}`) }))}
            value={image!.flip ?? "none"}
            onChange={(flip) => void imageField({ flip })}
          />
        </div>
      )}
      <div className="zw-zone-field" data-setting-id="window.wallpaper">
        <span className="zw-zone-label">{t("windowZone.wallpaperLabel")}</span>
        <div className="zw-zone-buttons">
          <Button onClick={() => void wallpaperColors(true)}>{t("windowZone.wallpaperCurrent")}</Button>
          <Button onClick={() => void wallpaperColors(false)}>{t("windowZone.wallpaperPick")}</Button>
        </div>
      </div>
    </>
  );

  return (
    <ZoneFrame zone={props} compare="background" texts="windowZone" t={t} onReset={() => void reset()} advanced={advanced} advancedCount={advancedCount} unsupported={gate.unsupported}>
      {basic}
    </ZoneFrame>
  );
}

