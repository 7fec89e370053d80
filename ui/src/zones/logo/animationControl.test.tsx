import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WorkingDesign } from "../../design";
import { LanguageProvider } from "../../i18n";
import { createAnimationPlayback, type AnimationPlayback } from "../../preview";
import { settle } from "../../test/dom";
import { FakeTransport } from "../../test/fakeTransport";
import { record } from "../../test/records";
import { AnimationControl } from "./AnimationControl";
import { slowBackend } from "./slowBackend";

let fake: FakeTransport;
let playback: AnimationPlayback;
beforeEach(() => {
  fake = new FakeTransport().install();
  playback = createAnimationPlayback();
});
afterEach(() => {
  cleanup();
  playback.stop();
  fake.uninstall();
});

const PLAYABLE = { notice: null, frames: [[[{ text: "a" }]], [[{ text: "b" }]]], rest: [[{ text: "ab" }]], frame_ms: 1000, hold_ms: 1000 };

function animated(animation: Record<string, unknown> = {}, changes: Record<string, unknown> = {}): WorkingDesign {
  return record({
    draft_animation: { kind: "fade", speed: 1, repetitions: 1, transition: "direct", show_sysinfo: false, play_at_start: true, ...animation },
    ...changes,
  });
}

function mount(design: WorkingDesign) {
  const onError = vi.fn();
  const refreshDraft = vi.fn(async () => {});
  const view = (d: WorkingDesign) => (
    <LanguageProvider initialLanguage="de">
      <AnimationControl design={d} refreshDraft={refreshDraft} onError={onError} playback={playback} />
    </LanguageProvider>
  );
  const r = render(view(design));
  return { onError, refreshDraft, rerender: (d: WorkingDesign) => r.rerender(view(d)), unmount: r.unmount };
}

const button = (name: string) => screen.getByRole("button", { name });
const details = () => screen.queryByRole("switch", { name: "Beim Terminal-Start abspielen" });

describe("AnimationControl", () => {
  it.each([
    ["a hidden logo", { draft_show_logo: false }],
    ["a picture logo", { draft_logo_style: "image" }],
  ])("%s shows only the note that just text logos animate", async (_, changes) => {
    mount(animated({}, changes));
    expect(screen.getByText(/Animieren lassen sich nur Text-Logos/)).toBeTruthy();
    expect(screen.queryByRole("group")).toBeNull();
  });

  it("an own-frames animation shows Aus pressed and no details", () => {
    mount(animated({ kind: "custom" }));
    expect(button("Aus").getAttribute("aria-pressed")).toBe("true");
    expect(details()).toBeNull();
  });

  it("a stored transition other than hold shows Direkt; a running system info locks its switch", () => {
    mount(animated({ transition: "slow", sysinfo_runs_at_start: true, show_sysinfo: false }));
    expect(button("Direkt").getAttribute("aria-pressed")).toBe("true");
    const sysinfo = screen.getByRole("switch", { name: "Danach Systeminfo zeigen" });
    expect([sysinfo.getAttribute("aria-checked"), sysinfo.hasAttribute("disabled")]).toEqual(["true", true]);
    expect(screen.getByText(/läuft bei dir ohnehin/)).toBeTruthy();
  });

  it.each([
    ["logo_not_animatable", /lässt sich hier nicht animieren/],
    ["invalid", /zu lang oder zu groß/],
  ])("the notice %s shows its warning", (notice, text) => {
    mount(animated({ notice }));
    expect(screen.getByRole("alert").textContent).toMatch(text);
  });

  it("a kind choice sends every other key as null", async () => {
    mount(animated());
    fireEvent.click(button("Welle"));
    await settle();
    expect(fake.argsOf("v2_save_draft_animation")).toEqual([
      { terminalId: "kitty", change: { kind: "waves", speed: null, repetitions: null, transition: null, showSysinfo: null, playAtStart: null } },
    ]);
  });

  it.each([
    ["a notice", { ...PLAYABLE, notice: "invalid" }],
    ["no frames", { ...PLAYABLE, frames: [] }],
    ["no rest frame", { ...PLAYABLE, rest: null }],
  ])("a preview with %s plays nothing and says so until the next setting change", async (_, reply) => {
    fake.answer("v2_preview_animation", reply);
    mount(animated());
    fireEvent.click(button("Animation abspielen"));
    await settle();
    expect(screen.getByTestId("animation-message").textContent).toBe("Es gibt nichts abzuspielen. Wähle eine Animation und ein Text-Logo.");
    expect(playback.current()).toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: "Beim Terminal-Start abspielen" }));
    expect(screen.queryByTestId("animation-message")).toBeNull();
  });

  it("plays and stops; a terminal switch and the control going away stop the preview", async () => {
    fake.answer("v2_preview_animation", PLAYABLE);
    const m = mount(animated());
    fireEvent.click(button("Animation abspielen"));
    await settle();
    expect(playback.current()).not.toBeNull();
    fireEvent.click(button("Anhalten"));
    expect(playback.current()).toBeNull();
    expect(button("Animation abspielen")).toBeTruthy();

    fireEvent.click(button("Animation abspielen"));
    await settle();
    expect(fake.argsOf("v2_preview_animation").at(-1)).toEqual({ terminalId: "kitty" });
    m.rerender(animated({}, { terminal_id: "wezterm" }));
    expect(playback.current()).toBeNull();
    expect(button("Animation abspielen")).toBeTruthy();

    fireEvent.click(button("Animation abspielen"));
    await settle();
    expect(playback.current()).not.toBeNull();
    m.unmount();
    expect(playback.current()).toBeNull();
  });

  it("a preview answered after the terminal changed plays nothing", async () => {
    let answer: (v: unknown) => void = () => {};
    const handler = window.webkit?.messageHandlers?.zarnwick;
    if (!handler) throw new Error("no transport");
    const post = handler.postMessage.bind(handler);
    handler.postMessage = async (message: unknown) => {
      if ((message as { cmd: string }).cmd !== "v2_preview_animation") return post(message);
      return new Promise((resolve) => (answer = (value) => resolve({ ok: true, value })));
    };
    const m = mount(animated());
    fireEvent.click(button("Animation abspielen"));
    await settle();
    m.rerender(animated({}, { terminal_id: "foot" }));
    await act(async () => answer(PLAYABLE));
    await settle();
    expect(playback.current()).toBeNull();
  });

  it.each([
    ["Geschwindigkeit", "speed", ["1.5", "2", "2.75"], [1.5, 2, 2.75]],
    ["Wiederholungen", "repetitions", ["2", "3", "5"], [2, 3, 5]],
  ])("the %s slider's saves reach the backend in order, ending on the last value", async (label, key, values, expected) => {
    const backend = slowBackend("v2_save_draft_animation", (args) => (args.change as Record<string, unknown>)[key]);
    const m = mount(animated());
    const slider = screen.getByRole("slider", { name: label });
    for (const v of values) fireEvent.change(slider, { target: { value: v } });
    await act(() => new Promise((r) => setTimeout(r, 120)));
    expect(fake.argsOf("v2_save_draft_animation").map((a) => (a.change as Record<string, unknown>)[key])).toEqual(expected);
    expect(backend.mostInFlight()).toBe(1);
    expect(backend.stored()).toBe(expected[2]);
    expect(m.refreshDraft).toHaveBeenCalledTimes(3);
  });
});
