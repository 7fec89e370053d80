import { useEffect, useRef, useState, type ReactNode } from "react";
import { AppWindow } from "../bridge/window";
import { useLanguage } from "../i18n";

type Unsubscribe = () => void;

const ICON = { width: 12, height: 12, viewBox: "0 0 12 12", fill: "none", stroke: "currentColor", strokeWidth: 1, "aria-hidden": true } as const;

const MinimizeIcon = () => (
  <svg {...ICON}>
    <path d="M1.5 6.5h9" />
  </svg>
);
const MaximizeIcon = () => (
  <svg {...ICON}>
    <rect x="1.5" y="1.5" width="9" height="9" />
  </svg>
);
const RestoreIcon = () => (
  <svg {...ICON}>
    <rect x="1.5" y="3.5" width="7" height="7" />
    <path d="M3.5 3.5v-2h7v7h-2" />
  </svg>
);
const CloseIcon = () => (
  <svg {...ICON}>
    <path d="M1.5 1.5l9 9M10.5 1.5l-9 9" />
  </svg>
);

interface WindowButtonProps {
  testId: string;
  label: string;
  title: string;
  className?: string;
  onClick: () => void;
  children: ReactNode;
}

const WindowButton = ({ testId, label, title, className, onClick, children }: WindowButtonProps) => (
  <button
    type="button"
    className={`zw-window-button ${className ?? ""}`}
    data-testid={testId}
    aria-label={label}
    title={title}
    onClick={onClick}
  >
    {children}
  </button>
);

/** The page's own minimise, maximise and close buttons (the window has no system title bar). */
export function WindowControls() {
  const { t } = useLanguage();
  const [maximized, setMaximized] = useState(false);
  const askRef = useRef<() => void>(() => {});

  useEffect(() => {
    let mounted = true;
    let asked = 0;
    // Only the newest answer counts: a resize may overtake an earlier question.
    const ask = () => {
      const seq = ++asked;
      AppWindow.isMaximized().then(
        (now) => {
          if (mounted && seq === asked) setMaximized(now);
        },
        () => {},
      );
    };
    askRef.current = ask;
    ask();

    let unsubscribe: Unsubscribe | null = null;
    const end = (stop: Unsubscribe) => {
      try {
        stop();
      } catch {
        // The window service is gone; nothing is listening any more.
      }
    };
    try {
      // A window service may confirm its subscription only later, possibly after removal.
      const subscription: Unsubscribe | Promise<Unsubscribe> = AppWindow.onResized(ask);
      Promise.resolve(subscription).then(
        (stop) => {
          if (typeof stop !== "function") return;
          if (mounted) unsubscribe = stop;
          else end(stop);
        },
        () => {},
      );
    } catch {
      // Without the window service the label keeps its first state.
    }
    return () => {
      mounted = false;
      askRef.current = () => {};
      if (unsubscribe) end(unsubscribe);
    };
  }, []);

  const maximize = maximized ? t("windowControls.restore") : t("windowControls.maximize");
  const maximizeShort = maximized ? t("windowControls.restoreShort") : t("windowControls.maximizeShort");
  return (
    <div role="group" aria-label={t("windowControls.group")} className="zw-window-controls">
      <WindowButton
        testId="window-minimize"
        label={t("windowControls.minimize")}
        title={t("windowControls.minimizeShort")}
        onClick={() => void AppWindow.minimize()}
      >
        <MinimizeIcon />
      </WindowButton>
      <WindowButton
        testId="window-maximize"
        label={maximize}
        title={maximizeShort}
        onClick={() => void AppWindow.toggleMaximize().then(() => askRef.current())}
      >
        {maximized ? <RestoreIcon /> : <MaximizeIcon />}
      </WindowButton>
      <WindowButton
        testId="window-close"
        className="zw-window-close"
        label={t("windowControls.close")}
        title={t("windowControls.closeShort")}
        onClick={() => void AppWindow.close()}
      >
        <CloseIcon />
      </WindowButton>
    </div>
  );
}
