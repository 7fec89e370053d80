// The light/dark pair card: two saved designs linked as the light and the dark side.
import { useEffect, useState } from "react";
import { useLanguage } from "../i18n";
import { knownThemePair } from "../shell/rules";
import type { SavedDesign } from "../shell/state";

export interface ThemePairTileProps {
  themePair: Record<string, unknown> | null;
  myDesigns: SavedDesign[];
  onSave: (lightDesignId: string | null, darkDesignId: string | null, followSystem: boolean) => unknown;
  onLoad: (mode: "light" | "dark") => unknown;
}

interface Choice {
  light: string;
  dark: string;
  follow: boolean;
}

/** The tile's start: the stored pair without ids of designs that no longer exist. */
export function pairChoice(pair: Record<string, unknown> | null, designs: SavedDesign[]): Choice {
  const known = knownThemePair(pair, designs);
  return { light: known?.light_design_id ?? "", dark: known?.dark_design_id ?? "", follow: known?.follow_system === true };
}

const idOf = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);

export function ThemePairTile({ themePair, myDesigns, onSave, onLoad }: ThemePairTileProps) {
  const { t } = useLanguage();
  const [choice, setChoice] = useState(() => pairChoice(themePair, myDesigns));
  // Changes stay in the tile until the pair or the saved designs change.
  useEffect(() => setChoice(pairChoice(themePair, myDesigns)), [themePair, myDesigns]);

  const stored = { light: idOf(themePair?.light_design_id), dark: idOf(themePair?.dark_design_id) };
  const exists = (id: string | null) => id !== null && myDesigns.some((d) => d.id === id);
  const scheme = themePair?.detected_system_scheme;
  const badge = scheme === "dark" ? t("themePair.sysDark") : scheme === "light" ? t("themePair.sysLight") : t("themePair.sysUnknown");

  const side = (mode: "light" | "dark") => (
    <label className="zw-pair-side">
      <span>{t(`themePair.${mode}`)}</span>
      <select
        value={choice[mode]}
        data-testid={`theme-pair-${mode}`}
        onChange={(event) => setChoice({ ...choice, [mode]: event.target.value })}
      >
        <option value="">{t("themePair.none")}</option>
        {myDesigns.map((d) => (
          <option key={d.id} value={d.id}>
            {d.name}
          </option>
        ))}
      </select>
      {stored[mode] !== null && !exists(stored[mode]) ? (
        <span className="zw-pair-missing" data-testid={`theme-pair-${mode}-missing`}>
          {t("themePair.missing")}
        </span>
      ) : null}
    </label>
  );

  return (
    <section id="theme-pair-tile" className="zw-hub-card" aria-label={t("themePair.title")}>
      <header className="zw-hub-card-head">
        <h3>{t("themePair.title")}</h3>
        <span className="zw-hub-badge">{badge}</span>
      </header>
      <p className="zw-hub-desc">{myDesigns.length === 0 ? t("themePair.noDesigns") : t("themePair.desc")}</p>
      <div className="zw-pair-sides">
        {side("light")}
        {side("dark")}
      </div>
      <label className="zw-dialog-check">
        <input
          type="checkbox"
          checked={choice.follow}
          data-testid="theme-pair-follow"
          onChange={(event) => setChoice({ ...choice, follow: event.target.checked })}
        />
        {t("themePair.follow")}
      </label>
      <div className="zw-hub-buttons">
        <button type="button" className="zw-btn zw-btn-primary" onClick={() => void onSave(choice.light || null, choice.dark || null, choice.follow)}>
          {t("themePair.save")}
        </button>
        <button type="button" className="zw-btn" disabled={!exists(stored.light)} onClick={() => void onLoad("light")}>
          {t("themePair.loadLight")}
        </button>
        <button type="button" className="zw-btn" disabled={!exists(stored.dark)} onClick={() => void onLoad("dark")}>
          {t("themePair.loadDark")}
        </button>
      </div>
    </section>
  );
}
