import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, type Language } from "../i18n";
import { ErrorToast } from "./ErrorToast";
import { Toast } from "./Toast";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("ErrorToast", () => {
  it.each([
    ["de", "Fehlermeldung schließen"],
    ["en", "Close error message"],
  ] as const)("in %s shows the text with a labelled close button, fixed above the bottom", (language: Language, label) => {
    const onClose = vi.fn();
    render(
      <LanguageProvider initialLanguage={language} sendBackendLanguage={async () => {}}>
        <ErrorToast message={{ id: 1, text: "Kaputt" }} onClose={onClose} />
      </LanguageProvider>,
    );
    const alert = screen.getByRole("alert");
    expect(alert.className).toBe("zw-error-toast");
    expect(alert.textContent).toContain("Kaputt");
    expect([alert.style.position, alert.style.bottom, alert.style.left, alert.style.transform]).toEqual([
      "fixed",
      "72px",
      "50%",
      "translateX(-50%)",
    ]);
    const close = screen.getByRole("button", { name: label });
    expect(close.textContent).toBe("×");
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("hides itself 8,000 ms after a message is shown, and a new message gets its full time again", () => {
    const onClose = vi.fn();
    const { rerender } = render(<ErrorToast message={{ id: 1, text: "Eins" }} onClose={onClose} />);
    advance(7_999);
    expect(screen.getByRole("alert").textContent).toContain("Eins");
    advance(1);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(onClose).toHaveBeenCalledTimes(1);

    // The same text again, as a new message, shows again; a changed close action keeps the timer.
    rerender(<ErrorToast message={{ id: 2, text: "Eins" }} onClose={onClose} />);
    advance(5_000);
    rerender(<ErrorToast message={{ id: 2, text: "Eins" }} onClose={() => onClose()} />);
    advance(2_999);
    expect(screen.getByRole("alert").textContent).toContain("Eins");
    advance(1);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("shows nothing without a message", () => {
    render(<ErrorToast message={null} onClose={() => {}} />);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("Toast", () => {
  it("is a polite status region fixed below the top", () => {
    render(<Toast message={null} onExpire={() => {}} />);
    const region = screen.getByRole("status");
    expect([region.id, region.getAttribute("aria-live"), region.textContent]).toEqual(["toast", "polite", ""]);
    expect([region.style.position, region.style.top, region.style.left]).toEqual(["fixed", "52px", "50%"]);
  });

  it("removes a text after 3,200 ms", () => {
    const onExpire = vi.fn();
    render(<Toast message={{ id: 1, text: "Gespeichert" }} onExpire={onExpire} />);
    advance(3_199);
    expect(screen.getByRole("status").textContent).toBe("Gespeichert");
    advance(1);
    expect(screen.getByRole("status").textContent).toBe("");
    expect(onExpire).toHaveBeenCalledWith(1);
  });

  it("keeps a second text within 3,200 ms for its full time; the first one's timer does not remove it", () => {
    const onExpire = vi.fn();
    const { rerender } = render(<Toast message={{ id: 1, text: "Erster" }} onExpire={onExpire} />);
    advance(2_000);
    rerender(<Toast message={{ id: 2, text: "Zweiter" }} onExpire={onExpire} />);
    expect(screen.getByRole("status").textContent).toBe("Zweiter");
    advance(1_200);
    expect(screen.getByRole("status").textContent).toBe("Zweiter");
    advance(1_999);
    expect(screen.getByRole("status").textContent).toBe("Zweiter");
    expect(onExpire).not.toHaveBeenCalled();
    advance(1);
    expect(screen.getByRole("status").textContent).toBe("");
    expect(onExpire.mock.calls).toEqual([[2]]);
  });
});
