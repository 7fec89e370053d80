// Page-wide playback of a start-up animation preview: the stage draws whatever frame is current.
import { useSyncExternalStore } from "react";
import { isObject, num, str } from "../design/values";

export interface AnimationRun {
  text: string;
  color: { r: number; g: number; b: number } | null;
}

/** A frame as the stage draws it: lines of coloured runs. */
export type AnimationLines = AnimationRun[][];

export interface AnimationPreview {
  notice?: unknown;
  frames?: unknown;
  rest?: unknown;
  repetitions?: unknown;
  frame_ms?: unknown;
  hold_ms?: unknown;
}

function readRun(v: unknown): AnimationRun | null {
  if (!isObject(v)) return null;
  const c = isObject(v.color) ? v.color : null;
  const [r, g, b] = c ? [num(c.r), num(c.g), num(c.b)] : [null, null, null];
  return { text: str(v.text) ?? "", color: r !== null && g !== null && b !== null ? { r, g, b } : null };
}

/** A frame is `{ lines }` or a bare list; a line is a list of runs or one run. */
function readFrame(v: unknown): AnimationLines | null {
  const lines = isObject(v) ? v.lines : v;
  if (!Array.isArray(lines)) return null;
  return lines.map((line) => (Array.isArray(line) ? line : [line]).map(readRun).filter((r): r is AnimationRun => r !== null));
}

type Listener = () => void;

export interface AnimationPlayback {
  /** Starts a preview; false when it carries a notice, no frames or no rest frame. */
  play(preview: AnimationPreview): boolean;
  stop(): void;
  current(): AnimationLines | null;
  subscribe(listener: Listener): () => void;
}

export function createAnimationPlayback(): AnimationPlayback {
  let frame: AnimationLines | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const listeners = new Set<Listener>();

  const show = (next: AnimationLines | null) => {
    frame = next;
    for (const l of [...listeners]) l();
  };
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (frame !== null) show(null);
  };

  return {
    play(preview) {
      stop();
      if (preview.notice !== null && preview.notice !== undefined) return false;
      const frames = Array.isArray(preview.frames) ? preview.frames.map(readFrame) : [];
      const rest = preview.rest === undefined || preview.rest === null ? null : readFrame(preview.rest);
      if (frames.length === 0 || frames.some((f) => f === null) || rest === null) return false;
      const sequence: AnimationLines[] = [];
      const times = Math.max(1, Math.floor(num(preview.repetitions) ?? 1));
      for (let i = 0; i < times; i++) sequence.push(...(frames as AnimationLines[]));
      const frameMs = Math.max(15, num(preview.frame_ms) ?? 0);
      const holdMs = Math.max(300, num(preview.hold_ms) ?? 0);

      const step = (i: number) => {
        if (i < sequence.length) {
          show(sequence[i]);
          timer = setTimeout(() => step(i + 1), frameMs);
        } else {
          show(rest);
          timer = setTimeout(() => {
            timer = null;
            show(null);
          }, holdMs);
        }
      };
      step(0);
      return true;
    },
    stop,
    current: () => frame,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The one playback the logo inspector drives and the stage shows. */
export const animationPlayback = createAnimationPlayback();

export function useAnimationFrame(playback: AnimationPlayback = animationPlayback): AnimationLines | null {
  return useSyncExternalStore(playback.subscribe, playback.current, playback.current);
}
