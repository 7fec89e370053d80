import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SyncContext, type SyncContextValue } from "../shell/SyncContext";
import type { SyncZones } from "../shell/rules";
import { record } from "../test/records";
import { textLookup } from "../test/texts";
import { capabilityControls } from "./capabilities";
import { ColorField } from "./controls";
import { InspectorFrame, type InspectorFrameProps } from "./InspectorFrame";
import { displayStatus, ownZoneStatus, type DisplayStatus } from "./status";

afterEach(cleanup);

const de = textLookup("de");

function memory(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: vi.fn((k: string, v: string) => void data.set(k, v)),
  };
}

const throwing = {
  getItem: () => {
    throw new Error("denied");
  },
  setItem: () => {
    throw new Error("denied");
  },
};

function syncWith(zones: SyncZones, extra: Partial<SyncContextValue> = {}): SyncContextValue {
  return { zones, appliedThisSession: false, adoptZone: vi.fn(), acceptedOverwrite: [], acceptOverwrite: vi.fn(), ...extra };
}

function mount(props: Partial<InspectorFrameProps> = {}, sync: SyncContextValue | null = null) {
  const all: InspectorFrameProps = {
    zoneId: "logo",
    title: "Logo",
    helpText: "Hilfe zum Logo",
    terminalName: "Kitty",
    status: "unchanged",
    canReset: false,
    onReset: vi.fn(),
    onClose: vi.fn(),
    storage: memory(),
    children: <p>Basis-Regler</p>,
    ...props,
  };
  const view = render(
    <SyncContext.Provider value={sync}>
      <InspectorFrame {...all} />
    </SyncContext.Provider>,
  );
  const rerender = (next: Partial<InspectorFrameProps>) =>
    view.rerender(
      <SyncContext.Provider value={sync}>
        <InspectorFrame {...all} {...next} />
      </SyncContext.Provider>,
    );
  return { props: all, rerender };
}

const footText = () => document.querySelector(".zw-inspector-foot")!.textContent;
const buttonsIn = (css: string) => [...document.querySelectorAll<HTMLButtonElement>(`${css} button`)];

describe("display status", () => {
  const states = ["in_sync", "draft_changed", "drifted", "not_installed", "unknown", "something_new"];
  it.each(states.flatMap((s) => [false, true].map((a) => [s, a] as const)))("%s with applied %s", (state, applied) => {
    const expected: Record<string, DisplayStatus> = {
      in_sync: applied ? "applied" : "same",
      draft_changed: "draft",
      drifted: "external",
      not_installed: "notInstalled",
      unknown: "unknown",
      something_new: "unknown",
    };
    const sync = syncWith({ logo: { zone: "logo", state, drifted_files: [] } }, { appliedThisSession: applied });
    expect(displayStatus("logo", sync, "draft")).toBe(expected[state]);
  });

  it.each([
    [true, false, "draft"],
    [true, true, "draft"],
    [false, true, "applied"],
    [false, false, "unchanged"],
  ] as const)("without a sync state: dirty %s, applied %s gives %s", (dirty, applied, expected) => {
    const own = ownZoneStatus(dirty, applied);
    expect(own).toBe(expected);
    expect(displayStatus("logo", null, own)).toBe(expected);
    // A context that does not report the zone counts as none.
    expect(displayStatus("logo", syncWith({ prompt: { zone: "prompt", state: "drifted", drifted_files: [] } }), own)).toBe(expected);
  });

  it.each([
    ["unchanged", "● Unverändert seit dem Laden"],
    ["applied", "✓ Angewendet"],
    ["draft", "◐ Im Entwurf geändert"],
  ] as const)("the status line shows %s with its glyph", (status, text) => {
    mount({ status });
    expect(document.querySelector(".zw-status-line")!.textContent).toBe(text);
    expect(document.querySelector(".zw-status-line")!.getAttribute("aria-live")).toBe("polite");
  });

  it("names the zone's program and the install hint, or the terminal for the window zone", () => {
    mount({ zoneId: "sysinfo" }, syncWith({ sysinfo: { zone: "sysinfo", state: "not_installed", drifted_files: [] } }));
    expect(document.querySelector(".zw-status-line")!.textContent).toBe(
      "○ Fastfetch ist nicht installiertInstallieren über „Mehr → Tools & Abhängigkeiten“.",
    );
    cleanup();
    mount({ zoneId: "background" }, syncWith({ window: { zone: "window", state: "not_installed", drifted_files: [] } }));
    expect(document.querySelector(".zw-status-text")!.textContent).toBe("Kitty ist nicht installiert");
  });
});

describe("drift actions", () => {
  const drifted: SyncZones = {
    logo: { zone: "logo", state: "drifted", drifted_files: ["/home/u/.config/fastfetch/config.jsonc", "/home/u/.config/fastfetch/logo.txt"] },
  };

  it("a drifted zone offers taking it into the draft or overwriting it", () => {
    const sync = syncWith(drifted);
    mount({}, sync);
    expect(footText()).toContain("⚠ Außerhalb von Zarnwick geändertGeändert: config.jsonc, logo.txt");
    expect(buttonsIn(".zw-inspector-actions").map((b) => [b.textContent, b.className])).toEqual([
      ["In Entwurf übernehmen", "zw-btn"],
      ["Beim Anwenden überschreiben", "zw-btn quiet"],
    ]);
    fireEvent.click(screen.getByText("Beim Anwenden überschreiben"));
    fireEvent.click(screen.getByText("In Entwurf übernehmen"));
    expect([sync.acceptOverwrite, sync.adoptZone].map((f) => (f as ReturnType<typeof vi.fn>).mock.calls)).toEqual([[["logo"]], [["logo"]]]);
  });

  it("an accepted overwrite shows the note and the way back into the draft", () => {
    const sync = syncWith(drifted, { acceptedOverwrite: ["logo"] });
    mount({}, sync);
    expect(screen.getByTestId("overwrite-note").textContent).toBe(
      "Wird beim nächsten Anwenden überschrieben. Vorher legt Zarnwick einen Wiederherstellungspunkt an.",
    );
    expect(buttonsIn(".zw-inspector-actions").map((b) => b.textContent)).toEqual(["Doch in Entwurf übernehmen"]);
    fireEvent.click(screen.getByText("Doch in Entwurf übernehmen"));
    expect((sync.adoptZone as ReturnType<typeof vi.fn>).mock.calls).toEqual([["logo"]]);
  });

  it.each([
    ["in_sync", true],
    ["draft_changed", false],
    ["unknown", true],
  ] as const)("any other synced state (%s) offers the system state, enabled only for draft changes", (state, disabled) => {
    const sync = syncWith({ logo: { zone: "logo", state, drifted_files: [] } });
    mount({ canReset: true }, sync);
    const [button] = buttonsIn(".zw-inspector-actions");
    expect([button!.textContent, button!.disabled]).toEqual(["↺ Zurück auf Systemstand", disabled]);
    fireEvent.click(button!);
    expect((sync.adoptZone as ReturnType<typeof vi.fn>).mock.calls.length).toBe(disabled ? 0 : 1);
  });

  it.each([true, false])("without a sync state the zone reset follows canReset (%s)", (canReset) => {
    const { props } = mount({ canReset });
    const [button] = buttonsIn(".zw-inspector-actions");
    expect([button!.textContent, button!.disabled]).toEqual(["↺ Bereich zurücksetzen", !canReset]);
    fireEvent.click(button!);
    expect((props.onReset as ReturnType<typeof vi.fn>).mock.calls.length).toBe(canReset ? 1 : 0);
  });
});

describe("frame", () => {
  /** A small zone: two advanced controls, one of them bound to blur, and padding in the basic part. */
  function FixtureZone(props: { caps: Record<string, unknown>; storage: ReturnType<typeof memory> }) {
    const design = record({}, props.caps);
    const rule = capabilityControls(
      design,
      "Foot",
      [
        { feature: "padding", label: "Innenabstand" },
        { feature: "blur_support", label: "Unschärfe", advanced: 1 },
      ],
      de,
    );
    return (
      <InspectorFrame
        zoneId="background"
        title="Fenster"
        helpText="Hilfe"
        terminalName="Foot"
        status="unchanged"
        canReset={false}
        onReset={() => {}}
        onClose={() => {}}
        storage={props.storage}
        advanced={
          <>
            <label>Deckkraft</label>
            {rule.drawn("blur_support") && <label>Unschärfe</label>}
          </>
        }
        advancedCount={2 - rule.advancedHidden}
        unsupported={rule.unsupported}
      >
        {rule.drawn("padding") && <label>Innenabstand</label>}
      </InspectorFrame>
    );
  }
  const caps = (padding: string, blur: string) => ({
    padding: { status: padding, reason: "" },
    blur_support: { status: blur, reason: "Foot hat keinen Compositor" },
  });

  it("a fixture zone with everything supported: two advanced settings, no unsupported list", () => {
    render(<FixtureZone caps={caps("supported", "partial")} storage={memory({ "zarnwick.adv.background": "1" })} />);
    expect(screen.getByTestId("inspector-advanced").querySelector("summary")!.textContent).toBe("Erweitert · 2 Einstellungen");
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Basis", "Erweitert (2)"]);
    expect(screen.getByText("Unschärfe")).toBeTruthy();
    expect(screen.queryByTestId("inspector-unsupported")).toBeNull();
  });

  it("one unsupported option: its entry, and the advanced count drops to one", () => {
    render(<FixtureZone caps={caps("supported", "unsupported")} storage={memory({ "zarnwick.adv.background": "1" })} />);
    expect(screen.getByTestId("inspector-advanced").querySelector("summary")!.textContent).toBe("Erweitert · 1 Einstellung");
    const list = screen.getByTestId("inspector-unsupported");
    expect(list.querySelector("summary")!.textContent).toBe("1 Option gibt es für Foot nicht");
    expect([...list.querySelectorAll("li")].map((li) => li.textContent)).toEqual([
      "Unschärfe: Hintergrund-Unschärfe für Foot braucht einen aktiven Compositor, der Unschärfe unterstützt.",
    ]);
    expect(list.querySelector("li strong")!.textContent).toBe("Unschärfe");
    expect(list.hasAttribute("open")).toBe(false);
  });

  it("many unsupported options: the plural summary, one line each", () => {
    render(<FixtureZone caps={caps("unsupported", "unsupported")} storage={memory()} />);
    const list = screen.getByTestId("inspector-unsupported");
    expect(list.querySelector("summary")!.textContent).toBe("2 Optionen gibt es für Foot nicht");
    expect([...list.querySelectorAll("li")].map((li) => li.getAttribute("data-feature"))).toEqual(["padding", "blur_support"]);
    expect(screen.queryByText("Innenabstand", { selector: "label" })).toBeNull();
  });

  it("no advanced section or tabs without advanced controls or with a count of 0", () => {
    mount({ advanced: <p>x</p>, advancedCount: 0 });
    expect([screen.queryByRole("tablist"), screen.queryByTestId("inspector-advanced")]).toEqual([null, null]);
  });

  it("is a region named by its title with the zone id; help toggles, closes with the zone; ✕ closes", () => {
    const { props, rerender } = mount();
    const region = screen.getByRole("region", { name: "Logo" });
    expect(region.getAttribute("data-zone-id")).toBe("logo");
    const help = screen.getByRole("button", { name: "Hilfe zu diesem Bereich" });
    expect([help.textContent, help.getAttribute("aria-expanded"), screen.queryByTestId("inspector-help")]).toEqual(["?", "false", null]);
    fireEvent.click(help);
    expect([help.getAttribute("aria-expanded"), screen.getByTestId("inspector-help").textContent]).toEqual(["true", "Hilfe zum Logo"]);
    rerender({ zoneId: "sysinfo" });
    expect(screen.queryByTestId("inspector-help")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Bereich schließen" }));
    expect((props.onClose as ReturnType<typeof vi.fn>).mock.calls.length).toBe(1);
  });
});

describe("advanced flag", () => {
  const adv = { advanced: <p>Profi</p>, advancedCount: 3 };
  const section = () => screen.getByTestId("inspector-advanced");

  it("reads the stored flag per zone, again when the zone changes", () => {
    const storage = memory({ "zarnwick.adv.logo": "1", "zarnwick.adv.sysinfo": "0" });
    const { rerender } = mount({ ...adv, storage });
    expect([section().hasAttribute("open"), screen.queryByText("Profi") !== null]).toEqual([true, true]);
    rerender({ zoneId: "sysinfo" });
    expect(section().hasAttribute("open")).toBe(false);
    rerender({ zoneId: "logo" });
    expect(section().hasAttribute("open")).toBe(true);
  });

  it("writes every change by tab or summary at once", () => {
    const storage = memory();
    mount({ ...adv, storage });
    fireEvent.click(screen.getByRole("tab", { name: "Erweitert (3)" }));
    expect(storage.data.get("zarnwick.adv.logo")).toBe("1");
    expect(screen.getByRole("tab", { name: "Erweitert (3)" }).getAttribute("aria-selected")).toBe("true");
    fireEvent.click(section().querySelector("summary")!);
    expect([storage.data.get("zarnwick.adv.logo"), section().hasAttribute("open")]).toEqual(["0", false]);
    fireEvent.click(screen.getByRole("tab", { name: "Basis" }));
    expect(storage.setItem.mock.calls.map((c) => c[1])).toEqual(["1", "0", "0"]);
  });

  it("forceAdvancedOpen opens and stores the flag", () => {
    const storage = memory({ "zarnwick.adv.logo": "0" });
    const { rerender } = mount({ ...adv, storage });
    expect(section().hasAttribute("open")).toBe(false);
    rerender({ forceAdvancedOpen: true });
    expect([section().hasAttribute("open"), storage.data.get("zarnwick.adv.logo")]).toEqual([true, "1"]);
  });

  it("a storage that throws reads as closed and the section still toggles", () => {
    mount({ ...adv, storage: throwing });
    expect(section().hasAttribute("open")).toBe(false);
    fireEvent.click(section().querySelector("summary")!);
    expect(section().hasAttribute("open")).toBe(true);
  });

  it("arrow keys, Home and End move between the tabs with wrap-around", () => {
    mount({ ...adv });
    const [basic, advanced] = screen.getAllByRole("tab");
    basic!.focus();
    fireEvent.keyDown(basic!, { key: "ArrowLeft" });
    expect(document.activeElement).toBe(advanced);
    fireEvent.keyDown(advanced!, { key: "ArrowRight" });
    expect(document.activeElement).toBe(basic);
    fireEvent.keyDown(basic!, { key: "End" });
    expect(document.activeElement).toBe(advanced);
    fireEvent.keyDown(advanced!, { key: "Home" });
    expect(document.activeElement).toBe(basic);
    // Moving the focus does not select.
    expect(basic!.getAttribute("aria-selected")).toBe("true");
  });
});

describe("closing rules", () => {
  function stage() {
    const preview = document.createElement("div");
    preview.innerHTML = `<div data-zone="logo" tabindex="0">logo</div><div class="zw-bottom-bar"><button>Anwenden</button></div><p id="elsewhere">x</p>`;
    document.body.appendChild(preview);
    return preview;
  }

  it("Escape closes and focuses the zone's preview element", () => {
    const preview = stage();
    const { props } = mount();
    const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(event));
    expect([(props.onClose as ReturnType<typeof vi.fn>).mock.calls.length, event.defaultPrevented]).toEqual([1, true]);
    expect(document.activeElement?.getAttribute("data-zone")).toBe("logo");
    preview.remove();
  });

  it("Escape with a dialog open leaves the inspector open", () => {
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    document.body.appendChild(dialog);
    const { props } = mount();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect((props.onClose as ReturnType<typeof vi.fn>).mock.calls.length).toBe(0);
    dialog.remove();
  });

  it("Escape inside a colour field only reverts the field", () => {
    const onChange = vi.fn();
    const { props } = mount({ children: <ColorField value="#112233" onChange={onChange} ariaLabel="Hintergrund" /> });
    const hex = screen.getByLabelText("Hintergrund (Hex)") as HTMLInputElement;
    fireEvent.change(hex, { target: { value: "#12" } });
    fireEvent.keyDown(hex, { key: "Escape" });
    expect([hex.value, (props.onClose as ReturnType<typeof vi.fn>).mock.calls.length, onChange.mock.calls.length]).toEqual(["#112233", 0, 0]);
  });

  it("a press outside closes; inside, on a preview zone or on the bottom bar it does not", () => {
    const preview = stage();
    const { props } = mount();
    const onClose = props.onClose as ReturnType<typeof vi.fn>;
    fireEvent.mouseDown(screen.getByText("Basis-Regler"));
    fireEvent.mouseDown(preview.querySelector("[data-zone]")!);
    fireEvent.mouseDown(preview.querySelector(".zw-bottom-bar button")!);
    expect(onClose.mock.calls.length).toBe(0);
    fireEvent.mouseDown(preview.querySelector("#elsewhere")!);
    expect(onClose.mock.calls.length).toBe(1);
    preview.remove();
  });
});
