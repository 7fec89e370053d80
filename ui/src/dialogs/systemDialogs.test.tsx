// The status and tools dialogs in the shell: opened by its modal state, reporting to its update
// pill, catalogue, toast and error strip, and left open when a command fails.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WorkbenchController, WorkbenchRoot } from "../shell";
import { FakeTransport, failWithText } from "../test/fakeTransport";

const SCAN_NONE = { candidates: [], orphaned_temp_files: [], unreadable: [], damaged_journals: [] };
const TOOL = {
  id: "alacritty",
  name: "Alacritty",
  category: "terminal",
  description: "schnell",
  installed: false,
  version: null,
  package_name: "alacritty",
  installable_1click: true,
};

let fake: FakeTransport;
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const names = () => fake.names();

async function mount() {
  const controller = new WorkbenchController(null);
  render(<WorkbenchRoot controller={controller} initialLanguage="de" />);
  await advance(0);
  fake.sent.length = 0;
  return controller;
}

async function open(c: WorkbenchController, how: () => void) {
  act(how);
  await advance(0);
  return c;
}

beforeEach(() => {
  vi.useFakeTimers();
  fake = new FakeTransport()
    .answer("scan_interrupted_transactions_cmd", SCAN_NONE)
    .answer("get_update_settings_cmd", { auto_check_enabled: false })
    .answer("v2_get_catalog", { terminals: [{ id: "kitty", name: "Kitty", installed: true }] })
    .answer("v2_get_system_status", { app_version: "1.5.1", terminal_name: "Kitty", installed_terminals: ["kitty"] })
    .answer("v2_list_my_designs", [])
    .answer("get_software_catalog_cmd", [TOOL])
    .answer("get_package_manager_summary", { id: "apt", name: "APT", installed_by_mrv: [] })
    .install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
});

describe("status dialog in the shell", () => {
  it("checks on open from \"Check for updates\" and hands the found version to the update pill", async () => {
    fake.answer("check_for_updates_cmd", { update_available: true, latest_version: "1.6.0" });
    const c = await mount();
    await open(c, () => c.checkForUpdates());
    const dialog = screen.getByTestId("status-dialog");
    expect(within(dialog).getByTestId("status-row-active-terminal").textContent).toContain("Kitty");
    expect(names()).toEqual(expect.arrayContaining(["v2_get_system_status", "get_update_settings_cmd", "check_for_updates_cmd"]));
    expect(c.state.availableUpdate).toBe("1.6.0");

    fake.answer("check_for_updates_cmd", { update_available: false, latest_version: "1.5.1" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Nach Updates suchen" }));
    await advance(0);
    expect(c.state.availableUpdate).toBeNull();
    expect(screen.getByTestId("status-update-message").textContent).toBe("Zarnwick ist auf dem neuesten Stand.");
  });

  it("opened from the pill shows the known version without a check, and closes on Escape", async () => {
    const c = await mount();
    act(() => c.store.set({ availableUpdate: "1.6.0" }));
    await open(c, () => c.openModal("status"));
    expect(names()).not.toContain("check_for_updates_cmd");
    expect(screen.getByTestId("status-update-message").textContent).toBe("Update verfügbar: 1.6.0");
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    await advance(0);
    expect(c.state.modal).toBeNull();
    expect(screen.queryByTestId("status-dialog")).toBeNull();
  });

  it("shows a failure in the error strip with the dialog left open", async () => {
    fake.fail("export_diagnostics_to_file_cmd", failWithText("Schreiben fehlgeschlagen"));
    const c = await mount();
    await open(c, () => c.openModal("status"));
    fireEvent.click(screen.getByRole("button", { name: "Diagnose exportieren" }));
    await advance(0);
    expect(c.state.error?.text).toBe("Schreiben fehlgeschlagen");
    expect(c.state.modal).toBe("status");
    expect(screen.getByTestId("status-dialog")).toBeTruthy();
  });
});

describe("tools dialog in the shell", () => {
  it("installs, toasts and reloads the shell's catalogue", async () => {
    fake.answer("plan_package_installation", { command: "pkexec apt-get install -y -- alacritty" });
    fake.answer("install_package_confirmed", null);
    const c = await mount();
    await open(c, () => c.openModal("tools"));
    fireEvent.click(screen.getByRole("button", { name: "Installieren" }));
    await advance(0);
    fake.sent.length = 0;
    fake.answer("v2_get_catalog", {
      terminals: [
        { id: "kitty", name: "Kitty", installed: true },
        { id: "alacritty", name: "Alacritty", installed: true },
      ],
    });
    fireEvent.click(screen.getByRole("button", { name: "Jetzt installieren" }));
    await advance(0);
    expect(names()).toEqual(["install_package_confirmed", "get_software_catalog_cmd", "get_package_manager_summary", "v2_get_catalog"]);
    expect(c.state.toast?.text).toBe("Alacritty installiert.");
    expect((c.state.catalogue?.terminals as unknown[]).length).toBe(2);
  });

  it("keeps the confirmation open when the installation fails", async () => {
    fake.answer("plan_package_installation", { command: "pkexec apt-get install -y -- alacritty" });
    fake.fail("install_package_confirmed", failWithText("pkexec wurde nicht gefunden"));
    const c = await mount();
    await open(c, () => c.openModal("tools"));
    fireEvent.click(screen.getByRole("button", { name: "Installieren" }));
    await advance(0);
    fireEvent.click(screen.getByRole("button", { name: "Jetzt installieren" }));
    await advance(0);
    expect(c.state.error?.text).toBe("pkexec wurde nicht gefunden");
    expect(c.state.modal).toBe("tools");
    expect(screen.getByTestId("tools-confirm-panel")).toBeTruthy();
    expect(names()).not.toContain("v2_get_catalog");
  });
});
