// The start screen: presets as small terminals, the user's saved designs, the safety bar and
// the entry points for design files, foreign packages, the current look and the handbook.
// The dialogs' shared styles come first as they always did: the gallery's badges are drawn with
// them. The header's styles dress the language toggle and the window buttons drawn here.
import "../dialogs/systemDialogs.css";
import "./gallery.css";
import "../header/header.css";
import { useRef, useState, type ChangeEvent, type DragEvent, type KeyboardEvent } from "react";
import { DRAG_REGION_ATTRIBUTE } from "../bridge/window";
import { catalogueDisplayName } from "../design";
import { LanguageToggle } from "../header/LanguageToggle";
import { WindowControls } from "../header/WindowControls";
import { useLanguage, type TextLookup } from "../i18n";
import { catalogueTerminals } from "../shell/rules";
import type { SlotProps } from "../shell/slotProps";
import type { SavedDesign } from "../shell/state";
import { lookFor } from "./looks";
import { drawableFonts } from "./fontStack";
import { PresetCard } from "./PresetCard";
import type { CataloguePreset } from "./types";
import { useGridWindow } from "./windowing";

// The grid of saved designs (gallery.css: columns of at least 240 px, 10 px apart, cards about
// 86 px tall): with many designs only the rows in view are drawn.
const MY_DESIGN_GAP = 10;
const MY_DESIGN_WINDOW = { minWidth: 240, gap: MY_DESIGN_GAP, estimate: 96 };

/** The largest design file the import zone reads. */
export const MAX_DESIGN_FILE_BYTES = 1_048_576;
export const HANDBOOK_ANCHOR = "mirv-format";

export type PresetFilter = "all" | "dark" | "light";

export function filterPresets(presets: CataloguePreset[], filter: PresetFilter): CataloguePreset[] {
  return filter === "all" ? presets : presets.filter((p) => lookFor(p.id).theme === filter);
}

/** The hero: the focused preset, or the first of the filtered list when it is filtered out. */
export function heroPreset(filtered: CataloguePreset[], focusedId: string | null): CataloguePreset | null {
  return filtered.find((p) => p.id === focusedId) ?? filtered[0] ?? null;
}

/**
 * The card a key moves to in a grid of `count` cards laid out `columns` to a row, or null when the
 * key does not move. Left and right go along the list, up and down by a row.
 */
export function gridMove(key: string, index: number, count: number, columns: number): number | null {
  const last = count - 1;
  const step: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
  if (key === "Home") return 0;
  if (key === "End") return last;
  if (!(key in step)) return null;
  const next = index + step[key];
  return next < 0 || next > last ? index : next;
}

/** How many cards the grid's first row holds. */
function columnsOf(grid: HTMLElement | null): number {
  const cards = grid ? Array.from(grid.children) as HTMLElement[] : [];
  const top = cards[0]?.getBoundingClientRect().top;
  const first = cards.filter((c) => c.getBoundingClientRect().top === top).length;
  return Math.max(1, first);
}

/**
 * Once the canvas shows, the focus goes to its first step: the gallery that held it is hidden,
 * and the focus would fall to the page's body. A focus the user has moved elsewhere stays.
 */
function focusFirstStep(): void {
  requestAnimationFrame(() => {
    const active = document.activeElement;
    if (active && active !== document.body && !active.closest("#gallery-screen")) return;
    document.querySelector<HTMLElement>("#canvas-screen .zw-stepbar [data-step]")?.focus();
  });
}

const presetsOf = (catalogue: Record<string, unknown> | null): CataloguePreset[] =>
  Array.isArray(catalogue?.presets) ? (catalogue.presets as CataloguePreset[]) : [];

export function GalleryScreen({ state, controller, actions }: SlotProps) {
  const { t } = useLanguage();
  const visible = state.screen === "gallery";
  const presets = presetsOf(state.catalogue);
  const [filter, setFilter] = useState<PresetFilter>("all");
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const grid = useRef<HTMLDivElement>(null);
  const filtered = filterPresets(presets, filter);
  const hero = heroPreset(filtered, focusedId);
  const terminalName =
    catalogueTerminals(state.catalogue).find((x) => x.id === state.terminalId)?.name ?? state.terminalId;
  const name = (p: CataloguePreset) => catalogueDisplayName(t, "preset", p.id, p.name);
  const captured = state.istCaptured;
  const openPreset = async (preset: CataloguePreset) => {
    if (await controller.openPreset(preset)) focusFirstStep();
  };

  const importFile = async (file: File | undefined) => {
    if (!file) return;
    if (file.size > MAX_DESIGN_FILE_BYTES) {
      controller.handleError(t("gallery.mirvTooLarge"));
      return;
    }
    let content: string;
    try {
      content = await file.text();
    } catch (error) {
      controller.handleError(error);
      return;
    }
    await actions.importDesignFileText(content);
  };

  return (
    <div className="zw-gallery">
      <header className="zw-gallery-header" {...{ [DRAG_REGION_ATTRIBUTE]: "" }}>
        <span className="zw-brand">
          <span className="zw-brand-mark">&gt;_</span> Zarnwick
        </span>
        <span className="zw-badge">{t("gallery.catalog", { count: presets.length })}</span>
        <span className="zw-gallery-header-right">
          <span className="zw-badge" data-testid="gallery-terminal">
            {terminalName}
          </span>
          {state.design ? (
            <button type="button" id="gallery-back" onClick={() => controller.returnToCanvas()}>
              {state.draftDirty
                ? t("gallery.backToDraft", { terminal: terminalName })
                : t("gallery.backToStage", { terminal: terminalName })}
            </button>
          ) : null}
          <LanguageToggle />
          <WindowControls />
        </span>
      </header>

      {/* Only the part below the header scrolls: a scroll bar drawn over the header would
          take the clicks meant for its window buttons. */}
      <div className="zw-gallery-body">
        <section className="zw-safety-bar" role="region" aria-label={t("gallery.safetyLabel")}>
          <span className={`zw-safety-dot${captured ? " zw-safety-dot-captured" : ""}`} data-captured={captured} />
          <div className="zw-safety-text">
            <strong>{captured ? t("gallery.safetyTitleSaved") : t("gallery.safetyTitleUnsaved")}</strong>
            {captured && state.istFileCount > 0 ? (
              <span className="zw-badge">{t("gallery.fileCount", { count: state.istFileCount })}</span>
            ) : null}
            <p>{captured ? t("gallery.safetyDescSaved") : t("gallery.safetyDescUnsaved")}</p>
          </div>
          {captured ? (
            <button type="button" id="gallery-restore" onClick={() => controller.openConfirm("restore")}>
              {t("gallery.restoreIst")}
            </button>
          ) : null}
          <button type="button" id="gallery-backups" onClick={() => controller.openModal("backup")}>
            {captured ? t("gallery.backups") : t("gallery.backupsProtection")}
          </button>
        </section>

        <section className="zw-gallery-presets">
          <h2>{t("gallery.presets")}</h2>
          <div role="group" aria-label={t("gallery.filterLabel")} className="zw-filter">
            {(["all", "dark", "light"] as const).map((f) => (
              <button
                key={f}
                type="button"
                aria-pressed={filter === f}
                data-filter={f}
                onClick={() => setFilter(f)}
              >
                {t(f === "all" ? "gallery.filterAll" : f === "dark" ? "gallery.filterDark" : "gallery.filterLight")}
              </button>
            ))}
          </div>
          {hero ? (
            <HeroCard
              preset={hero}
              name={name(hero)}
              t={t}
              distroLogoText={state.distroLogoText}
              visible={visible}
              installedFonts={state.installedFonts}
              onOpen={() => void openPreset(hero)}
            />
          ) : null}
          <div id="gallery-grid" ref={grid} className="zw-gallery-grid">
            {filtered.map((preset, position) => (
              <div
                key={preset.id}
                role="button"
                // One tab stop for the grid: the hero's card; the arrows move between the cards.
                tabIndex={hero?.id === preset.id ? 0 : -1}
                aria-label={name(preset)}
                aria-pressed={hero?.id === preset.id}
                className={`zw-grid-card${hero?.id === preset.id ? " zw-grid-card-focused" : ""}`}
                data-preset-id={preset.id}
                onClick={() => setFocusedId(preset.id)}
                onDoubleClick={() => void openPreset(preset)}
                onKeyDown={(event) => {
                  if (event.key === "Enter") {
                    event.preventDefault();
                    void openPreset(preset);
                    return;
                  }
                  if (event.key === " ") {
                    event.preventDefault();
                    setFocusedId(preset.id);
                    return;
                  }
                  const next = gridMove(event.key, position, filtered.length, columnsOf(grid.current));
                  if (next === null) return;
                  event.preventDefault();
                  setFocusedId(filtered[next].id);
                  (grid.current?.children[next] as HTMLElement | undefined)?.focus();
                }}
              >
                <div className="zw-grid-card-head">
                  <span className="zw-dots">
                    {[preset.accent, preset.sysinfo_color, preset.logo_color].map((c, i) => (
                      <span key={i} className="zw-dot" style={{ background: c }} />
                    ))}
                  </span>
                  <span className="zw-grid-card-name">{name(preset)}</span>
                  <span className="zw-badge">{preset.terminal}</span>
                </div>
                <PresetCard
                  preset={preset}
                  size="small"
                  distroLogoText={state.distroLogoText}
                  visible={visible}
                  position={position}
                  installedFonts={state.installedFonts}
                />
              </div>
            ))}
          </div>
        </section>

        <section className="zw-gallery-mine">
          <h2>{t("gallery.myDrafts")}</h2>
          <MyDesignsGrid designs={state.myDesigns} installedFonts={state.installedFonts} t={t} {...{ controller, actions }} />
        </section>

        <ImportZone t={t} onFile={importFile}>
          <button type="button" id="gallery-foreign" onClick={() => controller.openModal("foreign")}>
            {t("gallery.foreignPackage")}
          </button>
          <button type="button" id="gallery-take-look" onClick={() => void controller.takeOverCurrentLook()}>
            {t("gallery.takeCurrentLook")}
          </button>
          <button type="button" id="gallery-handbook" onClick={() => void actions.openHandbook(HANDBOOK_ANCHOR)}>
            {t("gallery.manual")}
          </button>
        </ImportZone>
      </div>
    </div>
  );
}

function HeroCard(props: {
  preset: CataloguePreset;
  name: string;
  t: TextLookup;
  distroLogoText: string | null;
  visible: boolean;
  installedFonts: readonly string[] | null;
  onOpen: () => void;
}) {
  const { preset, t } = props;
  const look = lookFor(preset.id);
  return (
    <div className="zw-hero" data-testid="gallery-hero" data-preset-id={preset.id}>
      <PresetCard
        preset={preset}
        size="large"
        distroLogoText={props.distroLogoText}
        visible={props.visible}
        position={-1}
        installedFonts={props.installedFonts}
      />
      <div className="zw-hero-side">
        <h3>{t("gallery.preview", { name: props.name })}</h3>
        <span className="zw-badge">{preset.terminal}</span>
        <p>
          {t("gallery.font")} <b>{look.fontLabel}</b>
        </p>
        <ul className="zw-tags">
          {look.tags.map((tag) => (
            <li key={tag}>{t(`gallery.tags.${tag}`)}</li>
          ))}
        </ul>
        <div className="zw-swatches">
          {[preset.bg, preset.accent, preset.sysinfo_color, preset.logo_color, preset.fg].map((c, i) => (
            <span key={i} className="zw-swatch" style={{ background: c }} title={c} />
          ))}
        </div>
        <button type="button" id="gallery-open-hero" className="zw-primary" onClick={props.onOpen}>
          {t("gallery.openThis")}
        </button>
      </div>
    </div>
  );
}

/**
 * The grid of saved designs with its window. Its own component: each change of the window (a
 * scroll, the measuring before the first frame) redraws the grid alone, not the presets above it.
 */
function MyDesignsGrid({
  designs,
  ...props
}: { designs: SavedDesign[]; installedFonts: readonly string[] | null; t: TextLookup } & Pick<SlotProps, "controller" | "actions">) {
  const mine = useGridWindow(designs.length, MY_DESIGN_WINDOW);
  return (
    <div id="my-designs-grid" className="zw-my-designs" ref={mine.ref} data-design-count={designs.length}>
      {designs.length === 0 ? (
        <p className="zw-muted">{props.t("gallery.noDrafts")}</p>
      ) : (
        <>
          {mine.before > 0 ? <div className="zw-window-space" style={{ height: mine.before - MY_DESIGN_GAP }} /> : null}
          <MyDesigns designs={designs.slice(mine.first, mine.last)} {...props} />
          {mine.after > 0 ? <div className="zw-window-space" style={{ height: mine.after - MY_DESIGN_GAP }} /> : null}
        </>
      )}
    </div>
  );
}

type Pending = { id: string; mode: "rename" | "delete" } | null;

function MyDesigns({
  designs,
  installedFonts,
  t,
  controller,
  actions,
}: { designs: SavedDesign[]; installedFonts: readonly string[] | null; t: TextLookup } & Pick<SlotProps, "controller" | "actions">) {
  const [pending, setPending] = useState<Pending>(null);
  const [draftName, setDraftName] = useState("");
  const leaveOnEscape = (event: KeyboardEvent) => {
    if (event.key === "Escape") setPending(null);
  };
  // Enter and Space on the card's own buttons must not reach the card.
  const keepKeys = (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") event.stopPropagation();
  };
  const submit = async (design: SavedDesign) => {
    const next = draftName.trim();
    if (!next) return;
    if (await actions.renameMyDesign(design.id, next)) setPending(null);
  };
  return (
    <>
      {designs.map((design) => {
        const segments = Array.isArray(design.segments) && design.segments.length > 0 ? (design.segments as string[]) : ["dir", "git"];
        const font = typeof design.font_family === "string" && design.font_family ? design.font_family : null;
        const mine = pending?.id === design.id ? pending.mode : null;
        return (
          <div key={design.id} className="zw-my-design" data-design-id={design.id} data-window-item onKeyDown={leaveOnEscape}>
            <div className="zw-my-design-head">
              <button type="button" className="zw-link" onClick={() => void controller.loadSavedDesign(design)}>
                {design.name}
              </button>
              {design.terminal_id ? <span className="zw-badge">{design.terminal_id}</span> : null}
              <button
                type="button"
                aria-label={t("gallery.renameLabel", { name: design.name })}
                onKeyDown={keepKeys}
                onClick={() => {
                  setDraftName(design.name);
                  setPending({ id: design.id, mode: "rename" });
                }}
              >
                ✎
              </button>
              <button
                type="button"
                aria-label={t("gallery.deleteLabel", { name: design.name })}
                onKeyDown={keepKeys}
                onClick={() => setPending({ id: design.id, mode: "delete" })}
              >
                ×
              </button>
            </div>
            {mine === "rename" ? (
              <form
                className="zw-rename"
                onSubmit={(event) => {
                  event.preventDefault();
                  void submit(design);
                }}
              >
                <input
                  aria-label={t("gallery.renameInput")}
                  value={draftName}
                  autoFocus
                  onChange={(e) => setDraftName(e.target.value)}
                />
                <button type="submit" onKeyDown={keepKeys}>
                  OK
                </button>
                <button type="button" aria-label={t("gallery.renameCancel")} onKeyDown={keepKeys} onClick={() => setPending(null)}>
                  {t("gallery.cancel")}
                </button>
              </form>
            ) : null}
            {mine === "delete" ? (
              <div className="zw-delete-ask">
                <span>{t("gallery.reallyDelete")}</span>
                <button
                  type="button"
                  onKeyDown={keepKeys}
                  onClick={() => void actions.deleteMyDesign(design.id, design.name).then(() => setPending(null))}
                >
                  {t("gallery.delete")}
                </button>
                <button type="button" onKeyDown={keepKeys} onClick={() => setPending(null)}>
                  {t("gallery.cancel")}
                </button>
              </div>
            ) : null}
            <button
              type="button"
              className="zw-my-design-card"
              aria-label={t("gallery.openLabel", { name: design.name })}
              style={{
                background: typeof design.bg_hex === "string" ? design.bg_hex : undefined,
                color: typeof design.fg_hex === "string" ? design.fg_hex : undefined,
                fontFamily: font ? drawableFonts(font, installedFonts) : undefined,
              }}
              onClick={() => void controller.loadSavedDesign(design)}
            >
              <span style={{ color: typeof design.accent_hex === "string" ? design.accent_hex : undefined }}>
                {segments.join(" ")}
              </span>{" "}
              ❯ <span className="zw-muted">{font ?? "JetBrains Mono"}</span> <span className="zw-card-cursor">█</span>
            </button>
          </div>
        );
      })}
    </>
  );
}

function ImportZone({
  t,
  onFile,
  children,
}: {
  t: TextLookup;
  onFile: (file: File | undefined) => Promise<void>;
  children: React.ReactNode;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  const onChange = (event: ChangeEvent<HTMLInputElement>) => {
    const target = event.target;
    // Reset once the file is handled, so that the same file can be picked again; resetting
    // before the read can leave the read of the picked file waiting for ever.
    void onFile(target.files?.[0]).finally(() => (target.value = ""));
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    void onFile(event.dataTransfer?.files?.[0]);
  };
  return (
    <section
      id="import-drop"
      className={`zw-import-drop${over ? " zw-import-drop-over" : ""}`}
      onDragOver={(event) => {
        event.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
    >
      <p>{t("gallery.dropHint")}</p>
      <input
        ref={input}
        type="file"
        accept=".mirv,.json"
        data-testid="import-file-input"
        hidden
        onChange={onChange}
      />
      <button type="button" id="gallery-pick-file" onClick={() => input.current?.click()}>
        {t("gallery.pickFile")}
      </button>
      {children}
    </section>
  );
}
