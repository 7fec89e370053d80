// The system hub: the canvas's secondary actions grouped into four cards and the light/dark pair.
import "../dialogs/systemDialogs.css";
import "./hub.css";
import { useLanguage } from "../i18n";
import { changedZoneCountOf } from "../shell/actions";
import { chosenTerminalName } from "../shell/rules";
import type { SlotProps } from "../shell/slotProps";
import { ThemePairTile } from "./ThemePairTile";

interface CardButton {
  key: string;
  label: string;
  run: () => unknown;
}

function Card(props: { id: string; title: string; badge: string; desc: string; buttons: CardButton[] }) {
  return (
    <section className="zw-hub-card" data-testid={`hub-card-${props.id}`} aria-label={props.title}>
      <header className="zw-hub-card-head">
        <h3>{props.title}</h3>
        <span className="zw-hub-badge">{props.badge}</span>
      </header>
      <p className="zw-hub-desc">{props.desc}</p>
      <div className="zw-hub-buttons">
        {props.buttons.map((b) => (
          <button key={b.key} type="button" className="zw-btn" data-testid={`hub-${b.key}`} onClick={() => void b.run()}>
            {b.label}
          </button>
        ))}
      </div>
    </section>
  );
}

export function SystemHub({ state, controller, actions }: SlotProps) {
  const { t } = useLanguage();
  const count = changedZoneCountOf(state);
  const h = (key: string, values?: Record<string, unknown>) => t(`systemHub.${key}`, values);
  const button = (key: string, run: () => unknown): CardButton => ({ key, label: h(key), run });

  return (
    <section className="zw-system-hub" aria-label={h("title")} data-testid="system-hub">
      <header className="zw-hub-head">
        <div>
          <h2>{h("title")}</h2>
          <p className="zw-hub-lead">{h("lead")}</p>
        </div>
        <button type="button" className="zw-btn" data-testid="hub-back" onClick={() => controller.setSystemHubOpen(false)}>
          {h("back")}
        </button>
      </header>
      <div className="zw-hub-grid">
        <Card
          id="system"
          title={h("systemTitle")}
          badge={chosenTerminalName(state.catalogue, state.terminalId, state.design?.terminal)}
          desc={h("systemDesc")}
          buttons={[
            button("openStatus", () => controller.openModal("status")),
            button("checkUpdates", () => controller.checkForUpdates()),
            button("checkTools", () => controller.openModal("tools")),
            button("openTestTerminal", () => actions.openTestTerminal()),
          ]}
        />
        <Card
          id="recovery"
          title={h("recoveryTitle")}
          badge={h("istProtected")}
          desc={h("recoveryDesc")}
          buttons={[
            button("restorePoints", () => controller.openModal("backup")),
            button("restoreIst", () => controller.openConfirm("restore")),
          ]}
        />
        <Card
          id="drafts"
          title={h("draftsTitle")}
          badge={count > 0 ? h("changedCount", { count }) : h("declarative")}
          desc={h("draftsDesc")}
          buttons={[
            button("saveDraft", () => controller.openModal("save")),
            button("exportMirv", () => actions.exportDesignFile()),
            button("presetsImport", () => controller.openModal("presets")),
            button("foreignPackage", () => controller.openModal("foreign")),
          ]}
        />
        <Card
          id="areas"
          title={h("areasTitle")}
          badge={h("local")}
          desc={h("areasDesc")}
          buttons={[
            button("disableArea", () => controller.openModal("disable")),
            { key: "sampleData", label: state.sampleData ? h("sampleOn") : h("sampleOff"), run: () => controller.toggleSampleData() },
            button("savePng", () => controller.saveScreenshot()),
            button("openManual", () => actions.openHandbook()),
          ]}
        />
        <ThemePairTile
          themePair={state.themePair}
          myDesigns={state.myDesigns}
          onSave={actions.saveThemePair}
          onLoad={(mode) => controller.loadPairSide(mode)}
        />
      </div>
    </section>
  );
}
