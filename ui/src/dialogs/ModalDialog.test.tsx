import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider } from "../i18n";
import { ModalDialog } from "./ModalDialog";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** A page with an opener button whose dialog holds the given content. */
function Page(props: { children?: ReactNode; onClose?: () => void; title?: string }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        opener
      </button>
      <ModalDialog
        open={open}
        title={props.title ?? "Frame"}
        testId="frame"
        onClose={() => {
          props.onClose?.();
          setOpen(false);
        }}
      >
        {props.children}
      </ModalDialog>
    </>
  );
}

function mount(node: ReactNode, language: "de" | "en" = "de") {
  return render(<LanguageProvider initialLanguage={language} sendBackendLanguage={async () => null}>{node}</LanguageProvider>);
}

const press = (key: string, shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key, shiftKey });

describe("dialog frame", () => {
  it("is a modal card named by its title, at the end of the document, with the close button", () => {
    mount(<Page title="System-Status" />);
    fireEvent.click(screen.getByText("opener"));
    const card = screen.getByRole("dialog", { name: "System-Status" });
    expect(card.getAttribute("aria-modal")).toBe("true");
    expect(card.parentElement?.className).toBe("zw-modal-backdrop");
    expect(document.body.lastElementChild).toBe(card.parentElement);
    expect(card.style.maxWidth).toBe("min(680px, calc(100vw - 32px))");
    expect(card.style.maxHeight).toBe("calc(100vh - 48px)");
    const close = screen.getByRole("button", { name: "Schließen" });
    expect(close.textContent).toBe("✕");
    // Nothing else inside: the close button is the first focusable element.
    expect(document.activeElement).toBe(close);
    fireEvent.click(close);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("labels its close button in English", () => {
    mount(<Page />, "en");
    fireEvent.click(screen.getByText("opener"));
    expect(screen.getByRole("button", { name: "Close" })).toBeTruthy();
  });

  it("closes on Escape only the topmost of two frames, each with its newest close action", () => {
    const log: string[] = [];
    function Two() {
      const [outer, setOuter] = useState(true);
      const [inner, setInner] = useState(true);
      const [round, setRound] = useState(0);
      return (
        <>
          <button type="button" onClick={() => setRound((r) => r + 1)}>
            rerender
          </button>
          <ModalDialog open={outer} title="Outer" onClose={() => (log.push(`outer${round}`), setOuter(false))} />
          <ModalDialog open={inner} title="Inner" onClose={() => (log.push(`inner${round}`), setInner(false))} />
        </>
      );
    }
    mount(<Two />);
    fireEvent.click(screen.getByText("rerender"));
    press("Escape");
    expect(log).toEqual(["inner1"]);
    expect(screen.queryByRole("dialog", { name: "Inner" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "Outer" })).toBeTruthy();
    press("Escape");
    expect(log).toEqual(["inner1", "outer1"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("keeps a dialog opened from another one's content to itself", () => {
    function Nested() {
      const [inner, setInner] = useState(false);
      return (
        <ModalDialog open title="Outer" onClose={() => {}}>
          <button type="button" onClick={() => setInner(true)}>
            open inner
          </button>
          <ModalDialog open={inner} title="Inner" onClose={() => setInner(false)}>
            <button type="button">inner last</button>
          </ModalDialog>
        </ModalDialog>
      );
    }
    mount(<Nested />);
    const opener = screen.getByText("open inner");
    opener.focus();
    fireEvent.click(opener);
    const inner = screen.getByRole("dialog", { name: "Inner" });
    const [innerClose, innerLast] = within(inner).getAllByRole("button");
    expect(document.activeElement).toBe(innerClose);
    innerLast.focus();
    press("Tab");
    expect(document.activeElement).toBe(innerClose);
    press("Tab", true);
    expect(document.activeElement).toBe(innerLast);
    press("Escape");
    expect(screen.queryByRole("dialog", { name: "Inner" })).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("cycles Tab inside the card and skips hidden and undisplayed elements", () => {
    mount(
      <Page>
        <input aria-label="first field" />
        <span hidden>
          <button type="button">in hidden</button>
        </span>
        <button type="button" disabled>
          disabled
        </button>
        <button type="button">last visible</button>
        <div style={{ display: "none" }}>
          <button type="button">undisplayed</button>
        </div>
        <button type="button" style={{ visibility: "hidden" }}>
          invisible
        </button>
        <span tabIndex={-1}>not in the cycle</span>
      </Page>,
    );
    fireEvent.click(screen.getByText("opener"));
    const close = screen.getByRole("button", { name: "Schließen" });
    const last = screen.getByText("last visible");
    expect(document.activeElement).toBe(close);

    last.focus();
    press("Tab");
    expect(document.activeElement).toBe(close);

    press("Tab", true);
    expect(document.activeElement).toBe(last);

    screen.getByRole("dialog").focus();
    press("Tab", true);
    expect(document.activeElement).toBe(last);

    // In the middle the browser moves on by itself.
    const field = screen.getByLabelText("first field");
    field.focus();
    const middle = fireEvent.keyDown(field, { key: "Tab" });
    expect(middle).toBe(true);
  });

  it("keeps the focus on the card when it holds nothing focusable", () => {
    function Bare() {
      return (
        <ModalDialog open title="Bare" onClose={() => {}}>
          <p>text</p>
        </ModalDialog>
      );
    }
    mount(<Bare />);
    const card = screen.getByRole("dialog");
    // The close button is always there, so hide it the way a dialog's own style could.
    const close = screen.getByRole("button", { name: "Schließen" });
    close.style.display = "none";
    card.focus();
    const moved = fireEvent.keyDown(card, { key: "Tab" });
    expect(moved).toBe(false);
    expect(document.activeElement).toBe(card);
  });

  it("focuses the given element first and gives the focus back to the opener", () => {
    function WithField() {
      const [open, setOpen] = useState(false);
      const field = { current: null as HTMLInputElement | null };
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            opener
          </button>
          <ModalDialog open={open} title="Search" initialFocus={field} onClose={() => setOpen(false)}>
            <input aria-label="query" ref={(el) => void (field.current = el)} />
          </ModalDialog>
        </>
      );
    }
    mount(<WithField />);
    const opener = screen.getByText("opener");
    opener.focus();
    fireEvent.click(opener);
    expect(document.activeElement).toBe(screen.getByLabelText("query"));
    press("Escape");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("gives the focus back when it is removed while open", () => {
    function Removable() {
      const [shown, setShown] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setShown(true)}>
            opener
          </button>
          {shown ? (
            <ModalDialog open title="Gone" onClose={() => {}}>
              <button type="button" onClick={() => setShown(false)}>
                remove
              </button>
            </ModalDialog>
          ) : null}
        </>
      );
    }
    mount(<Removable />);
    const opener = screen.getByText("opener");
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByText("remove"));
    expect(document.activeElement).toBe(opener);
  });

  it("closes on a press that starts on the backdrop, not on one that starts in the card", () => {
    const closed = vi.fn();
    mount(
      <Page onClose={closed}>
        <p>body text</p>
      </Page>,
    );
    fireEvent.click(screen.getByText("opener"));
    const card = screen.getByRole("dialog");
    const backdrop = card.parentElement as HTMLElement;

    fireEvent.mouseDown(screen.getByText("body text"));
    fireEvent.mouseUp(backdrop);
    fireEvent.click(backdrop);
    expect(closed).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBe(card);

    act(() => void fireEvent.mouseDown(backdrop));
    expect(closed).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
