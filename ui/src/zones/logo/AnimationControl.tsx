// The start animation's settings and the play button that shows it in the preview.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { WorkbenchApi, type AnimationChange } from "../../bridge/workbenchApi";
import type { WorkingDesign } from "../../design";
import { useLanguage } from "../../i18n";
import { ChipGroup, RangeField, SegmentedControl, ToggleSwitch, Button } from "../../inspector/controls";
import { animationPlayback, type AnimationPlayback, type AnimationPreview } from "../../preview";
import { createSaveQueue } from "./rules";

export const ANIMATION_KINDS = ["none", "reveal", "slide", "fade", "typewriter", "waves", "pulse"] as const;

const SLIDERS = [
  { key: "speed", min: 0.5, max: 3, step: 0.25 },
  { key: "repetitions", min: 1, max: 5, step: 1 },
] as const;

export interface AnimationControlProps {
  design: Pick<WorkingDesign, "animation" | "showLogo" | "logoStyle" | "terminalId">;
  refreshDraft: () => Promise<void>;
  onError: (error: unknown) => void;
  /** The preview's player; the page-wide one unless a test gives another. */
  playback?: AnimationPlayback;
}

export function AnimationControl(props: AnimationControlProps) {
  const { t } = useLanguage();
  const { design, refreshDraft, onError } = props;
  const playback = props.playback ?? animationPlayback;
  const playing = useSyncExternalStore(playback.subscribe, () => playback.current() !== null);
  const [message, setMessage] = useState("");
  const [queue] = useState(createSaveQueue);
  const alive = useRef(true);
  const terminal = useRef(design.terminalId);
  terminal.current = design.terminalId;

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  // A terminal switch or the control going away ends a running preview.
  useEffect(() => () => playback.stop(), [playback, design.terminalId]);

  const save = (change: AnimationChange) => {
    setMessage("");
    const terminalId = design.terminalId;
    void queue(async () => {
      try {
        await WorkbenchApi.saveDraftAnimation(terminalId, change);
        await refreshDraft();
      } catch (error) {
        onError(error);
      }
    });
  };

  const play = async () => {
    try {
      const asked = design.terminalId;
      const preview = await WorkbenchApi.previewAnimation<AnimationPreview>(asked);
      // A reply for a terminal left since, or for a control gone, plays nothing.
      if (!alive.current || terminal.current !== asked) return;
      const started = playback.play(preview ?? {});
      if (!started) setMessage(t("animation.nothingToPlay"));
    } catch (error) {
      onError(error);
    }
  };

  const body = () => {
    if (!design.showLogo || design.logoStyle === "image") {
      return <p className="zw-inspector-note">{t("animation.notForThisLogo")}</p>;
    }
    const a = design.animation;
    const shownKind = a.kind === "custom" ? "none" : a.kind;
    const withDetails = a.kind !== "none" && a.kind !== "custom";
    return (
      <>
        <ChipGroup
          ariaLabel={t("animation.title")}
          options={ANIMATION_KINDS.map((k) => ({ value: k, label: t(`animation.kind.${k}`) }))}
          value={shownKind}
          onChange={(kind) => save({ kind })}
        />
        {withDetails && (
          <>
            {a.notice === "logo_not_animatable" && (
              <p className="zw-inspector-warning" role="alert">
                {t("animation.logoNotAnimatable")}
              </p>
            )}
            {a.notice === "invalid" && (
              <p className="zw-inspector-warning" role="alert">
                {t("animation.tooLong")}
              </p>
            )}
            <div className="zw-field-row">
              <span>{t("animation.playAtStart")}</span>
              <ToggleSwitch
                ariaLabel={t("animation.playAtStart")}
                checked={a.play_at_start}
                onChange={(playAtStart) => save({ playAtStart })}
              />
            </div>
            <p className="zw-inspector-note">{t(a.play_at_start ? "animation.playAtStartOn" : "animation.playAtStartOff")}</p>
            <div className="zw-field-row">
              <span>{t("animation.showSysinfo")}</span>
              <ToggleSwitch
                ariaLabel={t("animation.showSysinfo")}
                checked={a.show_sysinfo || a.sysinfo_runs_at_start}
                disabled={a.sysinfo_runs_at_start}
                onChange={(showSysinfo) => save({ showSysinfo })}
              />
            </div>
            {a.sysinfo_runs_at_start && <p className="zw-inspector-note">{t("animation.sysinfoRunsAnyway")}</p>}
            {SLIDERS.map(({ key, min, max, step }) => (
              <div className="zw-field" key={key}>
                <span>{t(`animation.${key}`)}</span>
                <RangeField
                  ariaLabel={t(`animation.${key}`)}
                  value={a[key]}
                  min={min}
                  max={max}
                  step={step}
                  unit="×"
                  onChange={(value) => save({ [key]: value })}
                />
              </div>
            ))}
            <div className="zw-field">
              <span>{t("animation.transition")}</span>
              <SegmentedControl
                ariaLabel={t("animation.transition")}
                options={[
                  { value: "direct", label: t("animation.transitionDirect") },
                  { value: "hold", label: t("animation.transitionHold") },
                ]}
                value={a.transition === "hold" ? "hold" : "direct"}
                onChange={(transition) => save({ transition })}
              />
            </div>
            <Button variant="secondary" onClick={() => (playing ? playback.stop() : void play())}>
              {t(playing ? "animation.stop" : "animation.play")}
            </Button>
            <p className="zw-inspector-note">{t("animation.skipHint")}</p>
          </>
        )}
        {message !== "" && (
          <p className="zw-inspector-note" role="status" data-testid="animation-message">
            {message}
          </p>
        )}
      </>
    );
  };

  return (
    <div className="zw-animation-control" data-testid="animation-control">
      <h3>{t("animation.title")}</h3>
      {body()}
    </div>
  );
}
