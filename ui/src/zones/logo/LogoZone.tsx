// The logo zone: which logo fastfetch shows, its colours and position, the start animation and
// the override and alignment checks.
import { useEffect, useRef, useState } from "react";
import { SystemApi } from "../../bridge/systemApi";
import { WorkbenchApi } from "../../bridge/workbenchApi";
import { complement, normalizeSixDigitColor } from "../../color";
import { capabilityPossible, fastfetchArgs, zoneChanged, type FastfetchArgs } from "../../design";
import { isObject, str } from "../../design/values";
import { useLanguage } from "../../i18n";
import { capabilityControls } from "../../inspector/capabilities";
import { Button, ChipGroup, ColorField, RangeField, SegmentedControl, ToggleSwitch } from "../../inspector/controls";
import { InspectorFrame } from "../../inspector/InspectorFrame";
import { ownZoneStatus } from "../../inspector/status";
import { useEntryDrop } from "../../dialogs/entryDropGuard";
import { ImageToBlocksImporter } from "../../logo/imageImport";
import type { ZoneInspectorProps } from "../../workbench/zoneInspectorProps";
import { AnimationControl } from "./AnimationControl";
import {
  MAX_BUILTIN_BUTTONS,
  MAX_DISTRO_MATCHES,
  MAX_LINE_COLOR_INPUTS,
  LOGO_POSITIONS,
  SUGGESTION_WIDTH,
  acceptedProtocol,
  advancedCount,
  animationDiffers,
  cleanLogoNames,
  createSaveQueue,
  derivedKind,
  filterLogoNames,
  lineColorList,
  logoColorTooFaint,
  readSuggestions,
  resetLogoExtras,
  resetLogoFields,
  suggestionCard,
  textLines,
  type LogoKind,
  type LogoSuggestion,
} from "./rules";
import "./logoZone.css";

/** The shell's extras (small variant, preview picture, error banner) are part of every zone's props. */
export type LogoZoneProps = ZoneInspectorProps;

const linesOf = (reply: unknown): string[] =>
  isObject(reply) && Array.isArray(reply.lines) ? reply.lines.map(String) : [];

export function LogoZone(props: LogoZoneProps) {
  const { t } = useLanguage();
  const { design, baseline, refreshDraft, onError, onToast } = props;
  const distroSmallAvailable = props.distroSmallAvailable ?? true;
  const kindNow = derivedKind(design.logoStyle);

  const [pendingKind, setPendingKind] = useState<LogoKind | null>(null);
  const [customText, setCustomText] = useState(() => (kindNow === "custom" ? design.logoText : ""));
  const [letters, setLetters] = useState(() => (kindNow === "generated" && design.logoText !== "" ? design.logoText : "ZW"));
  const [lineColors, setLineColors] = useState<string[]>(() => [...(design.logoLineColors ?? [])]);
  const [distroNames, setDistroNames] = useState<string[]>([]);
  const distroLoad = useRef<"idle" | "asked">("idle");
  const [search, setSearch] = useState("");
  const [builtinNames, setBuiltinNames] = useState<string[]>([]);
  const [suggestions, setSuggestions] = useState<LogoSuggestion[]>([]);
  const suggestionSeq = useRef(0);
  const [overrideFound, setOverrideFound] = useState(false);
  const [diagnostics, setDiagnostics] = useState("");
  const [queue] = useState(createSaveQueue);
  // Queued saves are built when they are sent, from the design the refresh before them brought.
  const latest = useRef(design);
  latest.current = design;

  const shownKind: LogoKind = pendingKind ?? kindNow;
  const trimmedLetters = letters.trim();
  const fastfetchUsable = capabilityPossible(design.capabilities, "fastfetch_support");
  const imageUsable = capabilityPossible(design.capabilities, "logo_image");
  const gated = capabilityControls(design, props.terminalName, [{ feature: "fastfetch_support", label: t("logoZone.title") }], t);

  // The design's own values win over the local ones when they change underneath; the refreshes
  // of our own saves still queued would only hand back what was typed before.
  const saving = useRef(0);
  useEffect(() => {
    if (saving.current > 0) return;
    if (kindNow === "custom" && design.logoText.trim() !== customText.trim()) setCustomText(design.logoText);
    if (kindNow === "generated" && design.logoText.trim().toLowerCase() !== letters.trim().toLowerCase()) {
      setLetters(design.logoText);
    }
    // Only a change of the design's text replaces the local ones.
  }, [design.logoText, kindNow]); // eslint-disable-line react-hooks/exhaustive-deps
  const lineColorKey = JSON.stringify(design.logoLineColors ?? []);
  useEffect(() => {
    if (saving.current === 0) setLineColors([...(design.logoLineColors ?? [])]);
  }, [lineColorKey]); // eslint-disable-line react-hooks/exhaustive-deps

  // The distribution names: asked once; a failure leaves the list empty for good.
  useEffect(() => {
    if (shownKind !== "distro" || !fastfetchUsable || distroLoad.current !== "idle") return;
    distroLoad.current = "asked";
    SystemApi.listFastfetchLogos().then(
      (reply) => setDistroNames(cleanLogoNames(reply)),
      () => setDistroNames([]),
    );
  }, [shownKind, fastfetchUsable]);

  // Letter suggestions; an answer for letters typed over since is dropped.
  useEffect(() => {
    const seq = ++suggestionSeq.current;
    if (shownKind !== "generated" || trimmedLetters === "") {
      setSuggestions([]);
      return;
    }
    SystemApi.generateLogoSuggestions(trimmedLetters, SUGGESTION_WIDTH).then(
      (reply) => {
        if (seq === suggestionSeq.current) setSuggestions(readSuggestions(reply));
      },
      () => {
        if (seq === suggestionSeq.current) setSuggestions([]);
      },
    );
  }, [shownKind, trimmedLetters]);

  /** One draft save and its refresh; false when it failed (the failure is shown). */
  const run = (task: () => Promise<unknown>, clear = false): Promise<boolean> => {
    saving.current++;
    return queue(async () => {
      try {
        if (clear) props.clearError?.();
        try {
          await task();
        } catch (error) {
          onError(error);
          return false;
        }
        try {
          await refreshDraft();
        } catch (error) {
          onError(error);
        }
        return true;
      } finally {
        saving.current--;
      }
    });
  };

  const confirmDrop = useEntryDrop();
  /** A save the user called off leaves the typed text and line colours as the draft holds them. */
  const showDraftAgain = () => {
    const d = latest.current;
    const kind = derivedKind(d.logoStyle);
    if (kind === "custom") setCustomText(d.logoText);
    if (kind === "generated" && d.logoText !== "") setLetters(d.logoText);
    setLineColors([...(d.logoLineColors ?? [])]);
  };
  const saveLogo = async (changes: FastfetchArgs): Promise<boolean> => {
    if (!(await confirmDrop(latest.current))) {
      showDraftAgain();
      return false;
    }
    const ok = await run(() => WorkbenchApi.saveDraftFastfetch(fastfetchArgs(latest.current, changes)), true);
    if (ok) setPendingKind(null);
    return ok;
  };
  // An extras save takes the design's rows into the draft as well, so it asks the same question.
  const saveExtras = async (extras: Record<string, unknown>) =>
    (await confirmDrop(latest.current)) && run(() => WorkbenchApi.saveDraftFastfetchExtras(extras), true);
  const saveCustom = (text: string) => {
    setCustomText(text);
    return saveLogo({ logoStyle: "custom", logoText: text });
  };

  const chooseKind = (kind: string) => {
    if (kind === shownKind && pendingKind === null) return;
    if (kind === "distro") void saveLogo({ logoStyle: "distro" });
    else if (kind === "generated") {
      if (trimmedLetters !== "") void saveLogo({ logoStyle: "generated", logoLetters: trimmedLetters });
      else setPendingKind("generated");
    } else if (kind === "custom") {
      if (customText.trim() !== "") void saveLogo({ logoStyle: "custom", logoText: customText });
      else setPendingKind("custom");
    } else if (kind === "image") setPendingKind("image");
  };

  const takeDistro = (name: string | null) => void saveLogo({ logoStyle: "distro", logoDistro: name, logoSmall: false });

  const pickImage = () =>
    void queue(async () => {
      props.clearError?.();
      let pick: unknown;
      try {
        pick = await WorkbenchApi.pickLogoImageFile();
      } catch (error) {
        onError(error);
        return;
      }
      if (!isObject(pick) || typeof pick.path !== "string") return;
      const path = pick.path;
      const dataUrl = str(pick.data_url);
      if (!(await confirmDrop(latest.current))) return;
      try {
        await WorkbenchApi.saveDraftFastfetch(
          fastfetchArgs(latest.current, {
            logoStyle: "image",
            logoImagePath: path,
            logoType: acceptedProtocol(latest.current.logoType),
          }),
        );
      } catch (error) {
        // The preview keeps the picture the draft still holds.
        onError(error);
        return;
      }
      setPendingKind(null);
      try {
        await refreshDraft();
      } catch (error) {
        onError(error);
      }
      // Only now the draft holds the picture; the refreshed record takes it for the preview.
      props.showLogoImage?.(dataUrl);
    });

  const applyConverted = async (lines: string[], colors?: string[]) => {
    const text = lines.join("\n");
    setCustomText(text);
    setLineColors(colors ?? []);
    const ok = await saveLogo({
      logoStyle: "custom",
      logoText: text,
      logoLineColors: colors && colors.length > 0 ? colors : null,
      logoGradientTo: null,
    });
    if (ok) onToast(t("logoZone.imgImportApplied"));
  };

  const setGradient = (on: boolean) => {
    if (on) {
      setLineColors([]);
      void saveLogo({ logoColor: design.logoColor, logoGradientTo: complement(design.logoColor), logoLineColors: null });
    } else void saveLogo({ logoGradientTo: null });
  };

  const customLines = textLines(customText !== "" ? customText : design.logoText);
  const changeLineColor = (index: number, colour: string) => {
    const list = lineColorList(lineColors, customLines.length, index, colour, design.logoColor);
    setLineColors(list);
    void saveLogo({ logoStyle: "custom", logoLineColors: list, logoGradientTo: null });
  };

  const showBuiltinLogos = async () => {
    try {
      setBuiltinNames(cleanLogoNames(await SystemApi.listFastfetchLogos()).slice(0, MAX_BUILTIN_BUTTONS));
    } catch (error) {
      onError(error);
    }
  };
  const takeBuiltin = async (name: string) => {
    let lines: string[];
    try {
      lines = linesOf(await WorkbenchApi.previewBuiltinLogo(name));
    } catch (error) {
      onError(error);
      return;
    }
    void saveCustom(lines.join("\n"));
  };
  const suggestDistro = async () => {
    let logo: string | null;
    try {
      const reply = await SystemApi.suggestDistroLogo();
      logo = isObject(reply) ? str(reply.logo) : null;
    } catch (error) {
      onError(error);
      return;
    }
    if (!logo) return;
    let text = logo;
    try {
      const lines = linesOf(await WorkbenchApi.previewDistroLogo(false, logo));
      if (lines.length > 0) text = lines.join("\n");
    } catch {
      // The name itself stands in for a logo that cannot be drawn.
    }
    void saveCustom(text);
  };
  const suggestText = async () => {
    const source = customText.trim() || design.name || "ZARNWICK";
    try {
      const first = readSuggestions(await SystemApi.generateLogoSuggestions(source, SUGGESTION_WIDTH))[0];
      if (!first) return;
      void saveCustom(first.lines.length > 0 ? first.lines.join("\n") : (first.art ?? ""));
    } catch (error) {
      onError(error);
    }
  };

  const checkOverride = async () => {
    try {
      const found = await SystemApi.detectFastfetchLogoOverride();
      const any = Array.isArray(found) && found.length > 0;
      setOverrideFound(any);
      setDiagnostics(t(any ? "logoZone.overrideFound" : "logoZone.overrideNone"));
    } catch (error) {
      onError(error);
    }
  };
  const disableOverride = async () => {
    try {
      await SystemApi.disableFastfetchLogoOverride();
      setOverrideFound(false);
      setDiagnostics(t("logoZone.overrideDisabled"));
    } catch (error) {
      onError(error);
    }
  };
  const checkAlignment = async () => {
    try {
      const reply = await WorkbenchApi.checkLogoAlignment();
      const r = isObject(reply) ? reply : {};
      if (typeof r.error === "string" && r.error !== "") onToast(r.error);
      else if (r.centred === true) onToast(t("logoZone.alignCentred"));
      else if (typeof r.suggested_top === "number") onToast(t("logoZone.alignSuggestTop", { count: r.suggested_top }));
      else onToast(t("logoZone.alignChecked"));
    } catch (error) {
      onError(error);
    }
  };

  const dirty = zoneChanged("logo", design, baseline);
  const reset = async () => {
    if (!baseline || !(await confirmDrop(design))) return;
    setLineColors([...(baseline.logoLineColors ?? [])]);
    props.showLogoImage?.(baseline.logoImageDataUrl ?? null);
    await run(() => WorkbenchApi.saveDraftFastfetch(fastfetchArgs(design, resetLogoFields(baseline))));
    const extras = resetLogoExtras(design, baseline);
    if (extras) await run(() => WorkbenchApi.saveDraftFastfetchExtras(extras));
    if (animationDiffers(design, baseline)) {
      const a = baseline.animation;
      await run(() =>
        WorkbenchApi.saveDraftAnimation(design.terminalId, {
          kind: a.kind === "custom" ? "none" : a.kind,
          speed: a.speed,
          repetitions: a.repetitions,
          transition: a.transition,
          showSysinfo: a.show_sysinfo,
          playAtStart: a.play_at_start,
        }),
      );
    }
  };

  const colourSuggestions = [
    design.logoColor,
    design.accent,
    design.fg,
    ...props.palettePresets.flatMap((p) => (isObject(p) ? [str(p.fg_hex), str(p.bg_hex)] : [])).filter((c): c is string => !!c),
  ];
  const imageReason = (() => {
    const entry = design.capabilities.logo_image;
    const own = isObject(entry) && typeof entry.reason === "string" ? entry.reason.trim() : "";
    return own !== "" ? own : t("logoZone.imageUnsupportedFallback");
  })();
  const filtered = filterLogoNames(distroNames, search);
  const searching = search.trim() !== "";
  const matches = filtered.slice(0, MAX_DISTRO_MATCHES);
  const currentDistro = design.logoDistro;

  const basic = (
    <>
      <div className="zw-field-row" data-setting-id="logo.showLogo">
        <span>{t("logoZone.showLogo")}</span>
        <ToggleSwitch
          ariaLabel={t("logoZone.showLogo")}
          checked={design.showLogo}
          onChange={(showLogo) => void saveLogo({ showLogo })}
        />
      </div>

      <div className="zw-field" data-setting-id="logo.art">
        <span>{t("logoZone.logoArt")}</span>
        <ChipGroup
          ariaLabel={t("logoZone.logoArt")}
          value={shownKind}
          onChange={chooseKind}
          options={[
            { value: "distro", label: t("logoZone.artDistro") },
            { value: "generated", label: t("logoZone.artLetters") },
            { value: "custom", label: t("logoZone.artCustom") },
            { value: "image", label: t("logoZone.artImage"), disabled: !imageUsable, title: imageUsable ? undefined : imageReason },
          ]}
        />
        {!imageUsable && <p className="zw-inspector-note">{imageReason}</p>}
      </div>

      {shownKind === "distro" && (
        <>
          <div className="zw-field" data-setting-id="logo.distroPick">
            <span>{t("logoZone.distroPick")}</span>
            <input
              type="search"
              aria-label={t("logoZone.distroSearch")}
              placeholder={t("logoZone.distroSearchPlaceholder")}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              onKeyDown={(e) => {
                if (e.key !== "Enter" || !searching) return;
                e.preventDefault();
                if (filtered.length > 0) takeDistro(filtered[0]);
              }}
            />
            {searching &&
              (matches.length > 0 ? (
                <div className="zw-logo-matches">
                  {matches.map((name) => (
                    <Button key={name} variant={name === currentDistro ? "primary" : "secondary"} onClick={() => takeDistro(name)}>
                      {name}
                    </Button>
                  ))}
                </div>
              ) : (
                <p className="zw-inspector-note">{t("logoZone.distroNoMatch")}</p>
              ))}
            <select
              aria-label={t("logoZone.distroPick")}
              value={currentDistro ?? ""}
              onChange={(e) => takeDistro(e.target.value === "" ? null : e.target.value)}
            >
              <option value="">{t("logoZone.distroAuto")}</option>
              {currentDistro && !filtered.includes(currentDistro) && <option value={currentDistro}>{currentDistro}</option>}
              {filtered.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </div>
          <div className="zw-field" data-setting-id="logo.distroSize">
            <span>{t("logoZone.logoSize")}</span>
            <ChipGroup
              ariaLabel={t("logoZone.logoSize")}
              value={design.logoSmall ? "small" : "large"}
              onChange={(size) => void saveLogo({ logoStyle: "distro", logoSmall: size === "small" })}
              options={[
                { value: "large", label: t("logoZone.sizeLarge") },
                {
                  value: "small",
                  label: t("logoZone.sizeSmall"),
                  disabled: !distroSmallAvailable,
                  title: distroSmallAvailable ? undefined : t("logoZone.distroSmallUnavailable"),
                },
              ]}
            />
            {!distroSmallAvailable && <p className="zw-inspector-note">{t("logoZone.distroSmallUnavailable")}</p>}
          </div>
        </>
      )}

      {shownKind === "generated" && (
        <>
          <div className="zw-field" data-setting-id="logo.letters">
            <span>{t("logoZone.letters")}</span>
            <input
              type="text"
              maxLength={12}
              aria-label={t("logoZone.letters")}
              placeholder={t("logoZone.lettersPlaceholder")}
              value={letters}
              onChange={(e) => {
                const next = e.target.value;
                setLetters(next);
                if (next.trim() !== "") void saveLogo({ logoStyle: "generated", logoLetters: next.trim() });
              }}
            />
            <p className="zw-inspector-note">{t("logoZone.lettersHint")}</p>
          </div>
          <div className="zw-field" data-setting-id="logo.style">
            {suggestions.length > 0 ? (
              <>
                <span>{t("logoZone.suggestionsLabel")}</span>
                <div className="zw-logo-cards">
                  {suggestions.map((s, i) => {
                    const card = suggestionCard(s, i);
                    const pressed = design.logoLetterStyle === card.styleValue || design.logoLetterStyle === card.id;
                    return (
                      <button
                        key={card.id}
                        type="button"
                        className="zw-logo-card"
                        aria-pressed={pressed}
                        data-card-id={card.id}
                        onClick={() =>
                          void saveLogo({
                            logoStyle: "generated",
                            logoLetters: trimmedLetters === "" ? null : trimmedLetters,
                            logoLetterStyle: card.styleValue,
                          })
                        }
                      >
                        <span className="zw-logo-card-head">
                          {t(card.emblem ? "logoZone.cardStyleEmblem" : "logoZone.cardStyleSoft")}
                          {" · "}
                          {t(card.small ? "logoZone.cardSizeSmall" : "logoZone.cardSizeMedium")}
                          {s.width !== null && s.height !== null ? ` · ${s.width} × ${s.height}` : ""}
                          {s.fits === false && <span className="zw-logo-card-badge">{t("logoZone.cardTooWide")}</span>}
                        </span>
                        <pre className="zw-logo-card-art">{s.lines.length > 0 ? s.lines.join("\n") : s.art}</pre>
                      </button>
                    );
                  })}
                </div>
              </>
            ) : (
              <>
                <span>{t("logoZone.logoStyle")}</span>
                <ChipGroup
                  ariaLabel={t("logoZone.logoStyle")}
                  value={design.logoLetterStyle}
                  onChange={(style) =>
                    void saveLogo({
                      logoStyle: "generated",
                      logoLetters: trimmedLetters === "" ? null : trimmedLetters,
                      logoLetterStyle: style,
                    })
                  }
                  options={[
                    { value: "minimal", label: t("logoZone.styleMinimal") },
                    { value: "block", label: t("logoZone.styleBlock") },
                    { value: "emblem", label: t("logoZone.styleEmblem") },
                  ]}
                />
              </>
            )}
          </div>
        </>
      )}

      {shownKind === "custom" && (
        <div className="zw-field" data-setting-id="logo.customAscii">
          <span>{t("logoZone.customAscii")}</span>
          <textarea
            className="zw-logo-custom"
            aria-label={t("logoZone.customAscii")}
            placeholder={t("logoZone.customAsciiPlaceholder")}
            value={customText}
            onChange={(e) => {
              const next = e.target.value;
              setCustomText(next);
              if (next.trim() !== "") void saveLogo({ logoStyle: "custom", logoText: next });
            }}
          />
          <ImageToBlocksImporter defaultColor={design.logoColor} onApply={(lines, colors) => void applyConverted(lines, colors)} />
        </div>
      )}

      <div className="zw-field" data-setting-id="logo.color">
        <span>{t("logoZone.logoColor")}</span>
        {!design.logoColorOwn && (design.logoStyle === "distro" || design.logoStyle === "minimal") && (
          <p className="zw-inspector-note">{t("logoZone.colorStandIn")}</p>
        )}
        <ColorField
          ariaLabel={t("logoZone.logoColor")}
          value={design.logoColor}
          suggestions={colourSuggestions}
          onChange={(logoColor) => void saveLogo({ logoColor })}
        />
        {logoColorTooFaint(design.logoColor, design.bg) && (
          <p className="zw-inspector-warning" role="alert">
            {t("logoZone.logoColorLowContrast")}
          </p>
        )}
      </div>
      {(shownKind === "generated" || shownKind === "custom") && (
        <div className="zw-field" data-setting-id="logo.gradient">
          <div className="zw-field-row">
            <span>{t("logoZone.logoGradient")}</span>
            <ToggleSwitch ariaLabel={t("logoZone.logoGradient")} checked={!!design.logoGradientTo} onChange={setGradient} />
          </div>
          {design.logoGradientTo && (
            <>
              <span>{t("logoZone.logoGradientEnd")}</span>
              <ColorField
                ariaLabel={t("logoZone.logoGradientEnd")}
                value={design.logoGradientTo}
                suggestions={colourSuggestions}
                onChange={(logoGradientTo) => void saveLogo({ logoGradientTo })}
              />
            </>
          )}
        </div>
      )}

      {shownKind === "image" && imageUsable && (
        <div className="zw-field" data-setting-id="logo.image">
          <span>{t("logoZone.logoImage")}</span>
          <Button onClick={pickImage}>{t("logoZone.pickImage")}</Button>
          <div className="zw-field-row">
            <span>{t("logoZone.keepAspect")}</span>
            <ToggleSwitch
              ariaLabel={t("logoZone.keepAspect")}
              checked={design.ffExtras?.logo_preserve_aspect_ratio ?? false}
              onChange={(on) => void saveExtras({ logo_preserve_aspect_ratio: on })}
            />
          </div>
          <p className="zw-inspector-note">{t("logoZone.imageLimitsHint")}</p>
        </div>
      )}
    </>
  );

  const advanced = (
    <>
      <div className="zw-field" data-setting-id="logo.animation">
        <AnimationControl design={design} refreshDraft={refreshDraft} onError={onError} />
      </div>
      {kindNow === "image" && (
        <>
          <div className="zw-field" data-setting-id="logo.width">
            <span>{t("logoZone.logoWidth")}</span>
            <RangeField
              ariaLabel={t("logoZone.logoWidth")}
              value={design.logoWidth ?? 28}
              min={14}
              max={48}
              step={2}
              unit={t("logoZone.logoWidthUnit")}
              onChange={(logoWidth) => void saveLogo({ logoStyle: "image", logoWidth })}
            />
          </div>
          <div className="zw-field" data-setting-id="logo.protocol">
            <span>{t("logoZone.logoProtocol")}</span>
            <SegmentedControl
              ariaLabel={t("logoZone.logoProtocol")}
              value={["auto", "kitty", "sixel", "chafa"].includes(design.logoType) ? design.logoType : "auto"}
              onChange={(logoType) => void saveLogo({ logoType })}
              options={[
                { value: "auto", label: t("logoZone.protocolAuto") },
                { value: "kitty", label: t("logoZone.protocolKitty") },
                { value: "sixel", label: t("logoZone.protocolSixel") },
                { value: "chafa", label: t("logoZone.protocolChafa") },
              ]}
            />
          </div>
        </>
      )}
      {kindNow === "custom" && customLines.length > 0 && (
        <div className="zw-field" data-setting-id="logo.lineColors">
          <span>{t("logoZone.lineColors")}</span>
          {lineColors.length > 0 && (
            <Button
              variant="quiet"
              onClick={() => {
                setLineColors([]);
                void saveLogo({ logoStyle: "custom", logoLineColors: null });
              }}
            >
              {t("logoZone.resetLineColors")}
            </Button>
          )}
          <div className="zw-logo-line-colors">
            {customLines.slice(0, MAX_LINE_COLOR_INPUTS).map((_, i) => (
              <input
                key={i}
                type="color"
                aria-label={t("logoZone.lineColorLabel", { index: i + 1 })}
                value={normalizeSixDigitColor(lineColors[i] || design.logoColor) ?? "#000000"}
                onChange={(e) => changeLineColor(i, e.target.value)}
              />
            ))}
          </div>
        </div>
      )}
      {shownKind === "custom" && (
        <div className="zw-field" data-setting-id="logo.customAsciiTools">
          <div className="zw-logo-tools">
            <Button onClick={() => void saveLogo({ logoStyle: "custom", logoText: customText === "" ? null : customText })}>
              {t("logoZone.applyAscii")}
            </Button>
            <Button onClick={() => void showBuiltinLogos()}>{t("logoZone.builtinLogos")}</Button>
            <Button onClick={() => void suggestDistro()}>{t("logoZone.suggestDistro")}</Button>
            <Button onClick={() => void suggestText()}>{t("logoZone.suggestText")}</Button>
          </div>
          {builtinNames.length > 0 && (
            <div className="zw-logo-matches" data-testid="builtin-logos">
              {builtinNames.map((name) => (
                <Button key={name} onClick={() => void takeBuiltin(name)}>
                  {name}
                </Button>
              ))}
            </div>
          )}
        </div>
      )}
      <div className="zw-field" data-setting-id="logo.position">
        <span>{t("logoZone.position")}</span>
        <SegmentedControl
          ariaLabel={t("logoZone.positionLabel")}
          value={design.ffExtras?.logo_position ?? "auto"}
          onChange={(logo_position) => void saveExtras({ logo_position })}
          options={LOGO_POSITIONS.map((p) => ({ value: p, label: t(`logoZone.pos${p[0].toUpperCase()}${p.slice(1)}`) }))}
        />
      </div>
      <div className="zw-field" data-setting-id="logo.diagnostics">
        <span>{t("logoZone.diagnostics")}</span>
        <div className="zw-logo-tools">
          <Button onClick={() => void checkOverride()}>{t("logoZone.checkOverride")}</Button>
          {overrideFound && (
            <Button variant="primary" onClick={() => void disableOverride()}>
              {t("logoZone.disableOverride")}
            </Button>
          )}
          <Button onClick={() => void checkAlignment()}>{t("logoZone.checkAlignment")}</Button>
        </div>
        {diagnostics !== "" && (
          <p className="zw-inspector-note" role="status">
            {diagnostics}
          </p>
        )}
      </div>
    </>
  );

  return (
    <InspectorFrame
      zoneId={props.zoneId}
      title={t("logoZone.title")}
      helpText={t("logoZone.help")}
      terminalName={props.terminalName}
      status={ownZoneStatus(dirty, props.appliedThisSession)}
      canReset={dirty && baseline !== null}
      onReset={() => void reset()}
      onClose={props.onClose}
      advanced={advanced}
      advancedCount={advancedCount(kindNow, customText, design.logoText)}
      unsupported={gated.unsupported}
      forceAdvancedOpen={props.forceAdvancedOpen}
    >
      {basic}
    </InspectorFrame>
  );
}
