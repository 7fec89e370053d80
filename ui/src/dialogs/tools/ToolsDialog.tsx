import "../systemDialogs.css";
import { useEffect, useRef, useState } from "react";
import { SystemApi } from "../../bridge";
import { useLanguage } from "../../i18n";
import { ModalDialog } from "../ModalDialog";
import { useDialogWork } from "../useDialogWork";
import {
  categoryKey,
  categoryTabs,
  commandText,
  dependentsOf,
  installableWithOneClick,
  managerName,
  packageOf,
  recordedPackages,
  toolItems,
  type ToolItem,
} from "./rules";

export interface ToolsDialogProps {
  open: boolean;
  onClose: () => void;
  onError: (error: unknown) => void;
  onToast: (text: string) => void;
  /** Installed programs changed: the shell reads its catalogue again. */
  onCatalogueChanged: () => void | Promise<void>;
}

interface Pending {
  kind: "install" | "remove";
  item: ToolItem;
  pkg: string;
  plan: unknown;
}

const ALL = "tools.catAll";

export function ToolsDialog(props: ToolsDialogProps) {
  const { t } = useLanguage();
  const [items, setItems] = useState<ToolItem[]>([]);
  const [summary, setSummary] = useState<unknown>(null);
  const [tab, setTab] = useState(ALL);
  const [pending, setPending] = useState<Pending | null>(null);
  const { act, begin, current, working } = useDialogWork(props.onError);
  const latest = useRef(props);
  latest.current = props;

  /** Both lists; the summary may fail on its own, the catalogue's failure is shown. */
  const load = async (seq: number) => {
    const [catalogue, manager] = await Promise.all([
      SystemApi.getSoftwareCatalog().then(
        (reply) => ({ ok: true as const, reply }),
        (error: unknown) => ({ ok: false as const, error }),
      ),
      SystemApi.getPackageManagerSummary().catch(() => null),
    ]);
    if (!current(seq)) return;
    setSummary(manager);
    if (catalogue.ok) setItems(toolItems(catalogue.reply));
    else latest.current.onError(catalogue.error);
  };

  useEffect(() => {
    const seq = begin();
    if (!props.open) return;
    setPending(null);
    void load(seq);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open]);

  const planInstall = (item: ToolItem) =>
    act(async (seq) => {
      const pkg = packageOf(item);
      const plan = await SystemApi.planPackageInstallation([pkg]);
      if (current(seq)) setPending({ kind: "install", item, pkg, plan });
    });

  const planRemoval = (item: ToolItem) =>
    act(async (seq) => {
      const pkg = packageOf(item);
      const plan = await SystemApi.planPackageRemoval(pkg);
      if (current(seq)) setPending({ kind: "remove", item, pkg, plan });
    });

  const confirm = (p: Pending) =>
    act(async (seq) => {
      if (p.kind === "install") await SystemApi.installPackageConfirmed(p.pkg);
      else await SystemApi.removePackageConfirmed(p.pkg);
      if (!current(seq)) return;
      props.onToast(t(p.kind === "install" ? "tools.doneInstalled" : "tools.doneRemoved", { name: p.item.name }));
      setPending(null);
      await load(seq);
      await latest.current.onCatalogueChanged();
    }, true);

  const recorded = recordedPackages(summary);
  const manager = managerName(summary);
  const tabs = [ALL, ...categoryTabs(items)];
  // A reloaded catalogue may no longer hold the chosen category.
  const activeTab = tabs.includes(tab) ? tab : ALL;
  const shown = activeTab === ALL ? items : items.filter((item) => categoryKey(item.category) === activeTab);
  const command = pending ? commandText(pending.plan) : "";
  const dependents = pending?.kind === "remove" ? dependentsOf(pending.plan) : [];

  return (
    <ModalDialog open={props.open} title={t("tools.title")} onClose={props.onClose} testId="tools-dialog" className="zw-dialog-wide">
      <div className="zw-tools-dialog">
        {manager ? (
          <p className="zw-dialog-hint" data-testid="tools-package-manager">
            {t("tools.packageManager", { summary: manager })}
          </p>
        ) : null}

        <div className="zw-tabs" role="tablist" aria-label={t("tools.categoriesAria")}>
          {tabs.map((key) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={activeTab === key}
              className={activeTab === key ? "zw-tab active" : "zw-tab"}
              onClick={() => setTab(key)}
            >
              {t(key)}
            </button>
          ))}
        </div>

        {pending ? (
          <section className="zw-confirm-panel" data-testid="tools-confirm-panel">
            <h3>{t(pending.kind === "install" ? "tools.confirmInstall" : "tools.confirmRemove", { name: pending.item.name })}</h3>
            {command ? (
              <p className="zw-dialog-code" data-testid="tools-confirm-command">
                {t("tools.command", { command })}
              </p>
            ) : null}
            {dependents.length > 0 ? (
              <p className="zw-dialog-warning" data-testid="tools-confirm-dependents">
                {t("tools.neededBy", { packages: dependents.join(", ") })}
              </p>
            ) : null}
            <div className="zw-dialog-buttons">
              <button type="button" className="zw-btn" onClick={() => setPending(null)}>
                {t("tools.cancel")}
              </button>
              <button
                type="button"
                className="zw-btn zw-btn-primary"
                disabled={working || dependents.length > 0}
                onClick={() => void confirm(pending)}
              >
                {t(pending.kind === "install" ? "tools.installNow" : "tools.removeNow")}
              </button>
            </div>
          </section>
        ) : null}

        {shown.length === 0 ? (
          <p className="zw-dialog-hint">{t("tools.empty")}</p>
        ) : (
          <ul className="zw-tool-list">
            {shown.map((item) => (
              <li key={item.id || item.name} className="zw-tool-item" data-testid={`tool-${item.id}`}>
                <div className="zw-tool-head">
                  <strong>{item.name}</strong>
                  <span className={item.installed ? "zw-badge zw-badge-ok" : "zw-badge zw-badge-missing"}>
                    {item.installed ? (item.version ?? t("tools.installed")) : t("tools.missing")}
                  </span>
                </div>
                <p className="zw-tool-description">{item.description}</p>
                <ToolAction
                  item={item}
                  recorded={recorded.has(packageOf(item))}
                  onInstall={() => void planInstall(item)}
                  onRemove={() => void planRemoval(item)}
                />
              </li>
            ))}
          </ul>
        )}
      </div>
    </ModalDialog>
  );
}

function ToolAction(props: { item: ToolItem; recorded: boolean; onInstall: () => void; onRemove: () => void }) {
  const { t } = useLanguage();
  const { item } = props;
  if (item.installed) {
    return props.recorded ? (
      <button type="button" className="zw-btn" onClick={props.onRemove}>
        {t("tools.remove")}
      </button>
    ) : null;
  }
  if (installableWithOneClick(item)) {
    return (
      <button type="button" className="zw-btn zw-btn-primary" onClick={props.onInstall}>
        {t("tools.install")}
      </button>
    );
  }
  return (
    <div className="zw-tool-fallback" data-testid="tool-fallback">
      {item.fallbackGuidance ? <p>{item.fallbackGuidance}</p> : null}
      {item.fallbackCommand ? <code>{item.fallbackCommand}</code> : null}
      {!item.fallbackGuidance && !item.fallbackCommand ? <p>{t("tools.notAutoInstallable")}</p> : null}
    </div>
  );
}
