// The workbench's columns inside the real shell: drift actions through the controller, and the
// acceptance of an overwrite forgotten when the terminal changes.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeTransport } from "../test/fakeTransport";
import { KITTY_CAPS, fullView } from "../test/records";
import { WorkbenchController } from "../shell/controller";
import { WorkbenchRoot } from "../shell/WorkbenchRoot";

type Args = Record<string, unknown>;
let fake: FakeTransport;

function transport(): FakeTransport {
  return new FakeTransport()
    .answer("v2_symbol_font", "")
    .answer("scan_interrupted_transactions_cmd", [])
    .answer("get_update_settings_cmd", { auto_check_enabled: false })
    .answer("set_backend_language", null)
    .answer("v2_get_catalog", { terminals: [{ id: "kitty", name: "Kitty", installed: true }, { id: "foot", name: "Foot", installed: true }], presets: [] })
    .answer("v2_get_system_status", { terminal_found: false, ist_captured: false })
    .answer("v2_list_my_designs", [])
    .answer("v2_preview_distro_logo", { lines: [] })
    .answer("v2_get_theme_pair", null)
    .answer("v2_read_terminal_colors", fullView())
    .answer("v2_switch_terminal_draft", (a: Args) => ({ ...fullView(), terminal_id: a.terminalId }))
    .answer("v2_get_terminal_capabilities", KITTY_CAPS)
    .answer("v2_get_sync_state", { zones: [{ zone: "logo", state: "drifted", drifted_files: ["/h/.config/fastfetch/config.jsonc"] }] })
    .answer("v2_get_preview_identity", {})
    .answer("v2_adopt_system_zone", null)
    .answer("v2_load_my_design", (a: Args) => ({ id: a.id, name: "Nacht", colors: fullView(), capabilities: KITTY_CAPS }));
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  fake = transport().install();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function logoZoneOnCanvas() {
  const c = new WorkbenchController({ getItem: () => null, setItem: () => {} });
  render(<WorkbenchRoot controller={c} initialLanguage="de" />);
  await advance(0);
  await act(() => c.loadSavedDesign({ id: "m1", terminal_id: "kitty" }));
  await advance(1000);
  fireEvent.click(screen.getByRole("tab", { name: /Logo/ }));
  await advance(0);
  return c;
}

describe("the workbench in the shell", () => {
  it("a drifted logo zone: overwrite accepted shows the note, the terminal switch forgets it", async () => {
    const c = await logoZoneOnCanvas();
    expect(document.querySelector(".zw-inspector-foot")!.textContent).toContain("⚠ Außerhalb von Zarnwick geändertGeändert: config.jsonc");
    fireEvent.click(screen.getByText("Beim Anwenden überschreiben"));
    expect(c.state.acceptedOverwrite).toEqual(["logo"]);
    expect(screen.getByTestId("overwrite-note")).toBeTruthy();
    await act(() => c.switchTerminal("foot"));
    await advance(1000);
    expect(screen.queryByTestId("overwrite-note")).toBeNull();
    expect(screen.getByText("In Entwurf übernehmen")).toBeTruthy();
  });

  it("taking the zone into the draft adopts it for the chosen terminal and reads the draft again", async () => {
    await logoZoneOnCanvas();
    fake.sent.length = 0;
    fireEvent.click(screen.getByText("In Entwurf übernehmen"));
    await advance(1000);
    const names = fake.sent.map((s) => s.cmd);
    expect(fake.sent.find((s) => s.cmd === "v2_adopt_system_zone")!.args).toEqual({ terminalId: "kitty", zone: "logo" });
    expect(names).toContain("v2_read_terminal_colors");
    expect(names.filter((n) => n === "v2_get_sync_state").length).toBeGreaterThan(0);
  });

  it("Escape closes the zone and the overview comes back; the step bar's tab is selected meanwhile", async () => {
    const c = await logoZoneOnCanvas();
    expect(screen.getByRole("tab", { name: /Logo/ }).getAttribute("aria-selected")).toBe("true");
    fireEvent.keyDown(document.body, { key: "Escape" });
    await advance(0);
    expect(c.state.activeZone).toBeNull();
    expect(screen.getByText("Fünf Schritte")).toBeTruthy();
  });
});
