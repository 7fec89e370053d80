// The canvas screen's header: brand, version, terminal menu, design name, autosave note,
// light/dark switch, template menu, update pill, search, system hub, language and window.
import { useState } from "react";
import { DRAG_REGION_ATTRIBUTE } from "../bridge/window";
import { isLight } from "../color";
import { catalogueDisplayName, designDisplayName } from "../design/displayNames";
import { isObject } from "../design/values";
import type { CataloguePreset } from "../gallery/types";
import { useLanguage, type TextLookup } from "../i18n";
import { catalogueTerminals, knownThemePair, pairSideOf, type CatalogueTerminal } from "../shell/rules";
import type { SlotProps } from "../shell/slotProps";
import type { SavedDesign } from "../shell/state";
import { LanguageToggle } from "./LanguageToggle";
import { Menu, type MenuEntry } from "./Menu";
import { WindowControls } from "./WindowControls";

type HeaderMenu = "terminal" | "templates";

/** The catalogue terminal the chosen id names, ignoring letter case. */
export function chosenTerminal(terminals: CatalogueTerminal[], chosenId: string): CatalogueTerminal | null {
  const wanted = chosenId.toLowerCase();
  return terminals.find((t) => t.id.toLowerCase() === wanted) ?? null;
}

/** The terminal button's text: the chosen one's name, else the first one's, else the id. */
export function terminalButtonName(terminals: CatalogueTerminal[], chosenId: string): string {
  return chosenTerminal(terminals, chosenId)?.name ?? terminals[0]?.name ?? chosenId;
}

function cataloguePresets(catalogue: unknown): CataloguePreset[] {
  if (!isObject(catalogue) || !Array.isArray(catalogue.presets)) return [];
  return catalogue.presets.filter(isObject) as unknown as CataloguePreset[];
}

const Swatch = ({ bg, accent }: { bg: unknown; accent: unknown }) => (
  <span
    className="zw-template-swatch"
    aria-hidden
    style={{ background: typeof bg === "string" ? bg : undefined, color: typeof accent === "string" ? accent : undefined }}
  >
    A
  </span>
);

/** One template: a swatch "A" in its colours, its name and, for presets, its tone. */
function templateItem(
  testId: string,
  bg: unknown,
  accent: unknown,
  name: string,
  tone: string | null,
  onSelect: () => void,
): MenuEntry {
  return {
    kind: "item",
    key: testId,
    testId,
    label: (
      <>
        <Swatch bg={bg} accent={accent} />
        <span className="zw-template-name">{name}</span>
        {tone !== null ? <span className="zw-template-tone">{tone}</span> : null}
      </>
    ),
    onSelect,
  };
}

function templateEntries(
  t: TextLookup,
  myDesigns: SavedDesign[],
  presets: CataloguePreset[],
  actions: { openSaved: (d: SavedDesign) => void; openPreset: (p: CataloguePreset) => void; showGallery: () => void },
): MenuEntry[] {
  const entries: MenuEntry[] = [];
  if (myDesigns.length > 0) {
    entries.push({ kind: "label", key: "mine", label: t("header.templatesMine") });
    for (const d of myDesigns) {
      entries.push(templateItem(`quick-design-${d.id}`, d.bg_hex, d.accent_hex, d.name, null, () => actions.openSaved(d)));
    }
    entries.push({ kind: "separator", key: "sep-mine" });
    entries.push({ kind: "label", key: "builtin", label: t("header.templatesBuiltin") });
  }
  for (const p of presets) {
    const name = catalogueDisplayName(t, "preset", p.id, p.name);
    const tone = t(isLight(p.bg) ? "header.templateLight" : "header.templateDark");
    entries.push(templateItem(`quick-preset-${p.id}`, p.bg, p.accent, name, tone, () => actions.openPreset(p)));
  }
  entries.push({ kind: "separator", key: "sep-all" });
  entries.push({
    kind: "item",
    key: "all",
    testId: "quick-presets-all",
    label: t("header.templatesAll"),
    onSelect: actions.showGallery,
  });
  return entries;
}

const SearchIcon = () => (
  <svg width="14" height="14" viewBox="0 0 14 14" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden>
    <circle cx="6" cy="6" r="4.25" />
    <path d="M9.2 9.2l3.3 3.3" />
  </svg>
);

const ShieldIcon = () => (
  <svg width="14" height="14" viewBox="0 0 14 14" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden>
    <path d="M7 1.25l4.75 1.75v3.5c0 3-2.1 5.2-4.75 6.25C4.35 11.7 2.25 9.5 2.25 6.5V3z" />
  </svg>
);

export function CanvasHeader({ state, controller }: SlotProps) {
  const { t } = useLanguage();
  const [openMenu, setOpenMenu] = useState<HeaderMenu | null>(null);
  // Opening one header menu closes the other.
  const menuState = (menu: HeaderMenu) => ({
    open: openMenu === menu,
    onOpenChange: (open: boolean) => setOpenMenu((now) => (open ? menu : now === menu ? null : now)),
  });

  const terminals = catalogueTerminals(state.catalogue);
  const chosen = chosenTerminal(terminals, state.terminalId);
  const terminalEntries: MenuEntry[] = terminals.map((term) => ({
    kind: "item",
    key: term.id,
    role: "menuitemradio",
    checked: chosen !== null && term.id === chosen.id,
    testId: `terminal-option-${term.id}`,
    label: (
      <>
        <span className="zw-terminal-name">{term.name}</span>
        {/* German in both languages, as the catalogue's install states are shown everywhere. */}
        <small className={term.installed ? "zw-terminal-installed" : "zw-terminal-missing"}>
          {term.installed ? "installiert" : "fehlt"}
        </small>
      </>
    ),
    onSelect: () => void controller.switchTerminal(term.id),
  }));

  const pair = knownThemePair(state.themePair, state.myDesigns);
  const side = pairSideOf(pair, state.design?.id);
  const showPair = pair !== null && (pair.light_design_id !== null || pair.dark_design_id !== null);
  const pairButton = (which: "light" | "dark") => {
    const id = which === "light" ? pair?.light_design_id : pair?.dark_design_id;
    const matches = pair?.follow_system === true && pair.detected_system_scheme === which;
    return (
      <button
        type="button"
        className="zw-pair-button"
        data-testid={`pair-${which}`}
        aria-pressed={side === which}
        disabled={!id}
        title={matches ? t("themePair.matches") : undefined}
        onClick={() => void controller.loadPairSide(which)}
      >
        {t(which === "light" ? "themePair.light_s" : "themePair.dark_s")}
      </button>
    );
  };

  const designName = state.design ? designDisplayName(t, state.design.name, cataloguePresets(state.catalogue)) : "";
  const version = state.appVersion;
  const update = state.availableUpdate;
  const versionLabel = version ? t("header.versionCheck", { version }) : "";

  return (
    <header className="zw-canvas-header" {...{ [DRAG_REGION_ATTRIBUTE]: "" }}>
      <button
        type="button"
        id="btn-back-gallery"
        className="zw-header-brand"
        title={t("header.allPresets")}
        onClick={() => controller.showGallery()}
      >
        <span className="zw-brand-mark" aria-hidden>
          {">_"}
        </span>
        <span className="zw-brand-name">Zarnwick</span>
      </button>
      {version ? (
        <button
          type="button"
          id="btn-app-version"
          className="zw-header-version"
          aria-label={versionLabel}
          title={versionLabel}
          onClick={() => controller.checkForUpdates()}
        >
          v{version}
        </button>
      ) : null}
      <Menu
        rootId="terminal-switcher"
        id="terminal-menu"
        buttonId="terminal-switcher-btn"
        buttonClassName="zw-header-button zw-terminal-button"
        buttonContent={
          <>
            <span>{terminalButtonName(terminals, state.terminalId)}</span>
            <span className="zw-chevron" aria-hidden>
              ▾
            </span>
          </>
        }
        entries={terminalEntries}
        {...menuState("terminal")}
      />
      {!state.systemHubOpen && state.design ? (
        <span className="zw-header-design-name" data-testid="header-design-name" title={designName}>
          {designName}
        </span>
      ) : null}
      <span id="terminal-badge" className="zw-autosave" role="status" aria-live="polite">
        {t(state.saving ? "header.autosaveSaving" : "header.autosaveSaved")}
      </span>
      <span className="zw-header-spacer" />
      {showPair ? (
        <div role="group" aria-label={t("themePair.switchLabel")} className="zw-pair-switch" data-testid="pair-switch">
          {pairButton("light")}
          {pairButton("dark")}
        </div>
      ) : null}
      <Menu
        id="quick-presets-menu"
        buttonId="btn-quick-presets"
        buttonClassName="zw-header-button"
        buttonContent={t("header.templates")}
        menuLabel={t("header.templatesMenu")}
        className="zw-templates-menu"
        entries={templateEntries(t, state.myDesigns, cataloguePresets(state.catalogue), {
          openSaved: (d) => void controller.loadSavedDesign(d),
          openPreset: (p) => void controller.openPreset(p),
          showGallery: () => controller.showGallery(),
        })}
        {...menuState("templates")}
      />
      {update ? (
        <button
          type="button"
          id="btn-update-pill"
          className="zw-update-pill"
          onClick={() => controller.openModal("status")}
        >
          {t("header.updatePill", { version: update })}
        </button>
      ) : null}
      <button
        type="button"
        id="btn-open-palette"
        className="zw-header-button zw-search-button"
        title={t("header.search")}
        onClick={() => controller.openModal("palette")}
      >
        <SearchIcon />
        <span>{t("header.search")}</span>
        <kbd>{t("header.searchShortcut")}</kbd>
      </button>
      <button
        type="button"
        id="btn-system-hub"
        className="zw-header-button zw-hub-toggle"
        aria-pressed={state.systemHubOpen}
        title={t(state.systemHubOpen ? "header.backToStage" : "header.systemProtection")}
        onClick={() => controller.setSystemHubOpen(!state.systemHubOpen)}
      >
        <ShieldIcon />
        <span>{t(state.systemHubOpen ? "header.backToStage" : "header.systemProtection")}</span>
      </button>
      <span className="zw-header-separator" role="separator" aria-orientation="vertical" />
      <LanguageToggle />
      <WindowControls />
    </header>
  );
}
