// The frame every zone inspector is drawn in: heading, help, basic and advanced controls, what
// the terminal lacks, the zone's state and its drift actions.
import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { baseZone } from "../workbench/zones";
import { useLanguage } from "../i18n";
import { useSync } from "../shell/SyncContext";
import type { MaybeStorage } from "../shell/rules";
import { readAdvancedOpen, writeAdvancedOpen } from "./advancedFlag";
import type { UnsupportedEntry } from "./capabilities";
import { Button } from "./controls";
import { StatusLine } from "./StatusLine";
import { displayStatus, driftActions, type DisplayStatus } from "./status";
import { moveTabFocus, tabsIn } from "./tabKeys";

export interface InspectorFrameProps {
  zoneId: string;
  title: string;
  helpText: string;
  terminalName: string;
  /** The zone's own status, shown while the sync state does not report the zone. */
  status: DisplayStatus;
  canReset: boolean;
  onReset: () => void;
  onClose: () => void;
  children?: ReactNode;
  advanced?: ReactNode;
  advancedCount?: number;
  unsupported?: readonly UnsupportedEntry[];
  forceAdvancedOpen?: boolean;
  /** Where the advanced flag is kept; the page's local storage unless a test gives another. */
  storage?: MaybeStorage;
}

/** Presses on these leave the inspector open: the preview's zones, dialogs, menus and the page's fixed bars. */
export const KEEPS_INSPECTOR_OPEN = [
  ".zone",
  "[data-zone]",
  "[role=dialog]",
  "[role=menu]",
  ".zw-menu",
  "#toast",
  ".canvas-corner",
  ".zw-whisper-header",
  ".zw-language-toggle",
  ".zw-bottom-bar",
  ".zw-preview-switch",
  ".zw-exact-canvas",
  ".zw-wb-nav",
  ".zw-wb-stage-foot",
  ".zw-wb-overview",
  ".zw-dl-explorer",
  ".zw-dl-stepbar",
].join(", ");

function previewZoneElement(zoneId: string): HTMLElement | undefined {
  return Array.from(document.querySelectorAll<HTMLElement>("[data-zone]")).find((el) => el.getAttribute("data-zone") === zoneId);
}

/** Escape and presses outside close the inspector while it is shown. */
function useClosingRules(zoneId: string, root: React.RefObject<HTMLElement | null>, onClose: () => void) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || document.querySelector("[role=dialog]")) return;
      event.preventDefault();
      close.current();
      previewZoneElement(zoneId)?.focus();
    };
    const onPress = (event: MouseEvent) => {
      const target = event.target;
      if (!(target instanceof Element)) return;
      if (root.current?.contains(target) || target.closest(KEEPS_INSPECTOR_OPEN)) return;
      close.current();
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onPress);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onPress);
    };
  }, [zoneId, root]);
}

export function InspectorFrame(props: InspectorFrameProps) {
  const { t } = useLanguage();
  const sync = useSync();
  const { zoneId, title, storage, advanced, advancedCount = 0, unsupported = [], forceAdvancedOpen = false } = props;
  const zone = baseZone(zoneId);
  const syncKey = zone?.syncKey ?? "";
  const program = zone?.program ?? props.terminalName;
  const root = useRef<HTMLElement>(null);
  const tabList = useRef<HTMLDivElement>(null);
  const headingId = useId();
  const helpId = useId();

  const [helpOpen, setHelpOpen] = useState(false);
  const [advancedOpen, setAdvancedOpen] = useState(() => readAdvancedOpen(zoneId, storage));
  const [shownZone, setShownZone] = useState(zoneId);
  if (shownZone !== zoneId) {
    // Another zone in the same frame: its own flag, and the help box starts closed.
    setShownZone(zoneId);
    setHelpOpen(false);
    setAdvancedOpen(readAdvancedOpen(zoneId, storage));
  }

  const setAdvanced = (open: boolean) => {
    setAdvancedOpen(open);
    writeAdvancedOpen(zoneId, open, storage);
  };

  useEffect(() => {
    if (!forceAdvancedOpen) return;
    setAdvancedOpen(true);
    writeAdvancedOpen(zoneId, true, storage);
  }, [forceAdvancedOpen, zoneId, storage]);

  useClosingRules(zoneId, root, props.onClose);

  const hasAdvanced = advanced !== undefined && advanced !== null && advancedCount > 0;
  const status = displayStatus(syncKey, sync, props.status);
  const actions = driftActions(syncKey, sync, status, props.canReset);
  const drifted = sync?.zones[syncKey]?.drifted_files ?? [];

  return (
    <section
      ref={root}
      className="zw-inspector"
      role="region"
      aria-labelledby={headingId}
      data-zone-id={zoneId}
      data-testid="inspector-frame"
    >
      <header className="zw-inspector-head">
        <h2 id={headingId}>{title}</h2>
        <button
          type="button"
          className="zw-inspector-help-toggle"
          aria-label={t("inspector.helpToggle")}
          aria-expanded={helpOpen}
          aria-controls={helpId}
          onClick={() => setHelpOpen((open) => !open)}
        >
          ?
        </button>
        <button type="button" className="zw-inspector-close" aria-label={t("inspector.close")} onClick={props.onClose}>
          ✕
        </button>
      </header>

      {hasAdvanced && (
        <div
          ref={tabList}
          className="zw-inspector-tabs"
          role="tablist"
          aria-label={title}
          onKeyDown={(e) => moveTabFocus(e, tabsIn(tabList.current))}
        >
          <button
            type="button"
            role="tab"
            aria-selected={!advancedOpen}
            tabIndex={advancedOpen ? -1 : 0}
            onClick={() => setAdvanced(false)}
          >
            {t("inspector.basic")}
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={advancedOpen}
            tabIndex={advancedOpen ? 0 : -1}
            onClick={() => setAdvanced(true)}
          >
            {t("inspector.advancedCount", { count: advancedCount })}
          </button>
        </div>
      )}

      <div className="zw-inspector-body">
        {helpOpen && (
          <div id={helpId} className="zw-inspector-help" data-testid="inspector-help">
            {props.helpText}
          </div>
        )}
        <div className="zw-inspector-basic">{props.children}</div>
        {hasAdvanced && (
          <details className="zw-inspector-advanced" open={advancedOpen} data-testid="inspector-advanced">
            <summary
              onClick={(e) => {
                // The flag decides; the element never opens or closes on its own.
                e.preventDefault();
                setAdvanced(!advancedOpen);
              }}
            >
              {advancedCount === 1
                ? t("inspector.advancedSummaryOne")
                : t("inspector.advancedSummary", { count: advancedCount })}
            </summary>
            {advancedOpen && <div className="zw-inspector-advanced-body">{advanced}</div>}
          </details>
        )}
        {unsupported.length > 0 && (
          <details className="zw-inspector-unsupported" data-testid="inspector-unsupported">
            <summary>
              {unsupported.length === 1
                ? t("inspector.unsupportedSummaryOne", { terminal: props.terminalName })
                : t("inspector.unsupportedSummaryMany", { count: unsupported.length, terminal: props.terminalName })}
            </summary>
            <ul>
              {unsupported.map((entry) => (
                <li key={entry.id} data-feature={entry.id}>
                  <strong>{entry.label}</strong>: {entry.reason}
                </li>
              ))}
            </ul>
          </details>
        )}
      </div>

      <footer className="zw-inspector-foot">
        <StatusLine status={status} program={program} driftedFiles={status === "external" ? drifted : []} />
        <div className="zw-inspector-actions">
          {actions.kind === "accepted" && (
            <>
              <p className="zw-inspector-note" data-testid="overwrite-note">
                {t("statusLine.overwriteAccepted")}
              </p>
              <Button variant="quiet" onClick={actions.adopt}>
                {t("statusLine.adoptInstead")}
              </Button>
            </>
          )}
          {actions.kind === "drifted" && (
            <>
              <Button variant="secondary" onClick={actions.adopt}>
                {t("statusLine.adopt")}
              </Button>
              <Button variant="quiet" onClick={actions.overwrite}>
                {t("statusLine.overwrite")}
              </Button>
            </>
          )}
          {actions.kind === "resetToSystem" && (
            <Button variant="quiet" disabled={!actions.enabled} onClick={actions.adopt}>
              {"↺ " + t("inspector.resetToSystem")}
            </Button>
          )}
          {actions.kind === "resetZone" && (
            <Button variant="quiet" disabled={!actions.enabled} onClick={props.onReset}>
              {"↺ " + t("inspector.resetZone")}
            </Button>
          )}
        </div>
      </footer>
    </section>
  );
}
