// The left column: the user's saved designs, the catalogue presets and the protection entries.
import { catalogueDisplayName } from "../design";
import type { CataloguePreset } from "../gallery/types";
import { useLanguage } from "../i18n";

/** A saved design as the list of my designs gives it. */
export interface MyDesignSummary {
  id: string;
  name: string;
  bg_hex?: string | null;
  [key: string]: unknown;
}

export const SWATCH_FALLBACK = "#1a1f2c";

export interface ExplorerProps {
  activeDesignId: string | null;
  /** The open design's name: a preset opens as a draft with the preset's name, not its id. */
  activeDesignName?: string | null;
  myDesigns: readonly MyDesignSummary[];
  presets: readonly CataloguePreset[];
  istCaptured: boolean;
  istFileCount: number;
  onOpenDesign: (design: MyDesignSummary) => void;
  onOpenPreset: (preset: CataloguePreset) => void;
  onRestoreOriginal: () => void;
  onOpenBackups: () => void;
  onOpenSystemHub: () => void;
}

function Entry(props: { active: boolean; swatch: string; name: string; onClick: () => void; kind: string; id: string }) {
  return (
    <button
      type="button"
      className={props.active ? "zw-explorer-entry active" : "zw-explorer-entry"}
      aria-current={props.active ? "true" : undefined}
      data-testid={`explorer-${props.kind}-${props.id}`}
      onClick={props.onClick}
    >
      <span className="zw-explorer-swatch" style={{ background: props.swatch }} data-swatch={props.swatch} aria-hidden="true" />
      <span className="zw-explorer-name">{props.name}</span>
    </button>
  );
}

export function Explorer(props: ExplorerProps) {
  const { t } = useLanguage();
  const savedOpen = props.myDesigns.some((d) => d.id === props.activeDesignId);
  const presetOpen = (p: CataloguePreset) =>
    p.id === props.activeDesignId || (!savedOpen && props.activeDesignName != null && p.name === props.activeDesignName);
  const originalTitle =
    props.istFileCount > 0
      ? t("explorer.originalSavedFiles", { count: props.istFileCount })
      : t("explorer.originalSaved");
  return (
    <aside className="zw-explorer zw-dl-explorer" aria-label={t("explorer.ariaLabel")}>
      {props.myDesigns.length > 0 && (
        <section className="zw-explorer-section" data-section="mine">
          <h3>{t("explorer.myTemplates")}</h3>
          {props.myDesigns.map((d) => (
            <Entry
              key={d.id}
              kind="design"
              id={d.id}
              active={d.id === props.activeDesignId}
              swatch={d.bg_hex || SWATCH_FALLBACK}
              name={d.name}
              onClick={() => props.onOpenDesign(d)}
            />
          ))}
        </section>
      )}
      <section className="zw-explorer-section" data-section="presets">
        <h3>{t("explorer.templates")}</h3>
        {props.presets.map((p) => (
          <Entry
            key={p.id}
            kind="preset"
            id={p.id}
            active={presetOpen(p)}
            swatch={p.bg}
            name={catalogueDisplayName(t, "preset", p.id, p.name)}
            onClick={() => props.onOpenPreset(p)}
          />
        ))}
      </section>
      <section className="zw-explorer-section" data-section="safety">
        <h3>{t("explorer.safetyHeading")}</h3>
        {props.istCaptured ? (
          <button
            type="button"
            className="zw-explorer-original"
            title={originalTitle}
            data-testid="explorer-original"
            onClick={props.onRestoreOriginal}
          >
            <span>{t("explorer.original")}</span> <span className="zw-badge">{t("explorer.protected")}</span>
          </button>
        ) : (
          <div className="zw-explorer-original pending" title={t("explorer.originalBeforeFirst")} data-testid="explorer-original">
            {/* Nothing is captured yet: the badge says so, as the dialogs do. */}
            <span>{t("explorer.original")}</span> <span className="zw-badge">{t("backupDialog.istNotCaptured")}</span>
            <div className="zw-explorer-hint">{t("explorer.originalBeforeFirstShort")}</div>
          </div>
        )}
        <button type="button" className="zw-explorer-link" onClick={props.onOpenBackups}>
          {t("explorer.backupsHistory")}
        </button>
        <button type="button" className="zw-explorer-link" onClick={props.onOpenSystemHub}>
          {t("explorer.systemProtection")}
        </button>
      </section>
    </aside>
  );
}
