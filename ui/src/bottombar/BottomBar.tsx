// The bar under the preview stage: undo and redo, how many zones changed, every secondary action
// in one menu, and Apply.
import "../dialogs/systemDialogs.css";
import "./bottomBar.css";
import { useState } from "react";
import { Menu, type MenuEntry } from "../header/Menu";
import { useLanguage, type TextLookup } from "../i18n";
import { changedZoneCountOf } from "../shell/actions";
import type { SlotProps } from "../shell/slotProps";

export function changedSummary(count: number, t: TextLookup): string {
  if (count === 0) return t("bottomBar.noChanges");
  if (count === 1) return t("bottomBar.oneZoneChanged");
  return t("bottomBar.manyZonesChanged", { count });
}

/** The "More" menu's entries in their order; each runs after the menu has closed. */
export function moreMenuEntries({ state, controller, actions }: SlotProps, t: TextLookup): MenuEntry[] {
  const item = (key: string, onSelect: () => void): MenuEntry => ({ kind: "item", key, label: t(`bottomBar.${key}`), onSelect, testId: `more-${key}` });
  const separator = (key: string): MenuEntry => ({ kind: "separator", key });
  return [
    item("saveDesign", () => controller.openModal("save")),
    item("saveTimeline", () => void actions.markTimelineState()),
    item("exportMirv", () => void actions.exportDesignFile()),
    item("savePng", () => void controller.saveScreenshot()),
    separator("sep-share"),
    item("presets", () => controller.openModal("presets")),
    item("importPackage", () => controller.openModal("foreign")),
    item("tools", () => controller.openModal("tools")),
    separator("sep-tools"),
    item("backup", () => controller.openModal("backup")),
    item("disableArea", () => controller.openModal("disable")),
    item("restoreIst", () => controller.openConfirm("restore")),
    item("status", () => controller.openModal("status")),
    item("checkUpdates", () => controller.checkForUpdates()),
    item("launchTestTerminal", () => void actions.openTestTerminal()),
    {
      kind: "item",
      key: "sampleData",
      role: "menuitemcheckbox",
      checked: state.sampleData,
      label: `${state.sampleData ? "☑" : "☐"} ${t("bottomBar.sampleData")}`,
      onSelect: () => controller.toggleSampleData(),
      testId: "more-sampleData",
    },
    separator("sep-help"),
    item("manual", () => void actions.openHandbook()),
  ];
}

const STEPS = [
  { action: "undo", icon: "↶" },
  { action: "redo", icon: "↷" },
] as const;

export function BottomBar(props: SlotProps) {
  const { state, controller } = props;
  const { t } = useLanguage();
  const [menuOpen, setMenuOpen] = useState(false);
  const summary = changedSummary(changedZoneCountOf(state), t);
  const history = controller.history;

  return (
    <div id="bottom-bar" className="zw-bottom-bar">
      <div className="zw-bottom-left">
        {STEPS.map(({ action, icon }) => (
          <button
            key={action}
            type="button"
            className="zw-btn"
            data-testid={`btn-${action}`}
            aria-label={t(`bottomBar.${action}`)}
            title={t(`bottomBar.${action}`)}
            disabled={action === "undo" ? !history.canUndo : !history.canRedo}
            onClick={() => controller.runKeyAction(action)}
          >
            <span aria-hidden="true">{icon}</span> {t(`bottomBar.${action}Short`)}
          </button>
        ))}
        <span className="zw-bottom-summary" role="status" aria-live="polite" title={summary} data-testid="bottom-summary">
          {summary}
        </span>
      </div>
      <div className="zw-bottom-right">
        <Menu
          id="more-menu"
          buttonId="btn-more-menu"
          buttonContent={`${t("bottomBar.more")} ▾`}
          buttonClassName="zw-btn"
          menuLabel={t("bottomBar.more")}
          className="zw-bottom-more"
          open={menuOpen}
          onOpenChange={setMenuOpen}
          entries={moreMenuEntries(props, t)}
        />
        <button type="button" id="btn-apply-top" className="zw-btn zw-btn-primary zw-bottom-apply" onClick={() => controller.openConfirm("apply")}>
          {`✓ ${t("bottomBar.apply")}`}
        </button>
      </div>
    </div>
  );
}
