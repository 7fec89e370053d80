import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, type Language } from "../../i18n";
import { FakeTransport, failWithKind } from "../../test/fakeTransport";
import { StatusDialog, type StatusDialogProps } from "./StatusDialog";

type Args = Record<string, unknown>;
const STATUS = {
  app_version: "1.5.1",
  terminal_name: "Kitty",
  terminal_version: "0.26.5",
  terminal_found: true,
  installed_terminals: ["kitty", "foot"],
  shell_name: "bash",
  shell_version: "5.2.15",
  starship_installed: true,
  starship_version: "1.16.0",
  fastfetch_installed: false,
  fastfetch_version: null,
  ist_captured: true,
  ist_file_count: 4,
  timeline_count: 7,
  my_designs_count: 3,
};

let fake: FakeTransport;
const calls = (name: string) => fake.sent.filter((s) => s.cmd === name).map((s) => s.args);
const settle = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));

/** Answers to `cmd` wait until the returned function gives the reply. */
function held(cmd: string): (reply: unknown) => Promise<void> {
  let release: (v: unknown) => void = () => {};
  fake.answer(cmd, () => new Promise((r) => (release = r)));
  return async (reply) => {
    release(reply);
    await settle();
  };
}

function spies() {
  return {
    onClose: vi.fn(),
    onError: vi.fn(),
    onToast: vi.fn(),
    onDraftRefresh: vi.fn(),
    onUpdateResult: vi.fn(),
  };
}

async function mount(props: Partial<StatusDialogProps> = {}, language: Language = "de") {
  const s = spies();
  const all: StatusDialogProps = { open: true, knownUpdateVersion: null, checkOnOpen: false, ...s, ...props };
  const tree = (p: StatusDialogProps) => (
    <LanguageProvider initialLanguage={language}>
      <StatusDialog {...p} />
    </LanguageProvider>
  );
  const view = render(tree(all));
  await settle();
  const reopen = async (patch: Partial<StatusDialogProps>) => {
    view.rerender(tree({ ...all, open: false }));
    await settle();
    view.rerender(tree({ ...all, ...patch, open: true }));
    await settle();
  };
  return { ...s, reopen };
}

const row = (id: string) => screen.getByTestId(`status-row-${id}`).querySelector("dd")!.textContent;
const button = (name: string) => screen.queryByRole("button", { name });
const click = async (name: string) => {
  fireEvent.click(screen.getByRole("button", { name }));
  await settle();
};
const message = () => screen.queryByTestId("status-update-message")?.textContent ?? null;

beforeEach(() => {
  fake = new FakeTransport()
    .answer("v2_get_system_status", STATUS)
    .answer("get_update_settings_cmd", { channel: "stable", auto_check_enabled: false, ignored_versions: [] })
    .install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

describe("status rows", () => {
  it.each([
    ["active terminal with its version", "de", {}, "active-terminal", "Kitty (0.26.5)"],
    ["active terminal without a version", "de", { terminal_version: null }, "active-terminal", "Kitty"],
    ["installed terminals joined", "de", {}, "installed-terminals", "kitty, foot"],
    ["no installed terminals", "de", { installed_terminals: [] }, "installed-terminals", "keine"],
    ["no installed terminals, English", "en", { installed_terminals: [] }, "installed-terminals", "none"],
    ["shell with its version", "de", {}, "shell", "bash (5.2.15)"],
    ["no shell name", "de", { shell_name: null, shell_version: null }, "shell", "—"],
    ["starship with its version", "de", {}, "starship", "installiert (1.16.0)"],
    ["starship without a version", "de", { starship_version: null }, "starship", "installiert (ok)"],
    ["starship without a version, English", "en", { starship_version: "" }, "starship", "installed (ok)"],
    ["fastfetch missing", "de", {}, "fastfetch", "fehlt"],
    ["fastfetch missing, English", "en", {}, "fastfetch", "missing"],
    ["fastfetch installed", "de", { fastfetch_installed: true, fastfetch_version: "2.40.0" }, "fastfetch", "installiert (2.40.0)"],
    ["original state saved", "de", {}, "original-state", "gesichert (4 Dateien)"],
    ["original state saved, English", "en", {}, "original-state", "saved (4 files)"],
    ["original state not captured", "de", { ist_captured: false }, "original-state", "noch nicht erfasst"],
    ["drafts and timeline", "de", {}, "drafts-timeline", "3 Entwürfe · 7 Stände"],
    ["drafts and timeline, English", "en", {}, "drafts-timeline", "3 drafts · 7 states"],
    ["app version", "de", {}, "app-version", "1.5.1"],
  ] as const)("%s", async (_label, language, patch, id, expected) => {
    fake.answer("v2_get_system_status", { ...STATUS, ...patch });
    await mount({}, language);
    expect(row(id)).toBe(expected);
  });

  it("shows the loading text until the status arrives and a failed status to the error handling", async () => {
    const release = held("v2_get_system_status");
    await mount();
    expect(screen.getByText("Lade Systemstatus …")).toBeTruthy();
    await release(STATUS);
    expect(screen.queryByText("Lade Systemstatus …")).toBeNull();

    fake.fail("v2_get_system_status", failWithKind("invalid_input", "kaputt"));
    const { onError } = await mount();
    expect(onError).toHaveBeenCalledTimes(1);
    expect(screen.getAllByText("Lade Systemstatus …")).toHaveLength(1);
  });
});

describe("update check", () => {
  it.each([
    [
      "offline without a status message",
      { is_offline: true, update_available: true, latest_version: "9.9.9", status_message: "" },
      "Keine Netzwerkverbindung: Update-Prüfung nicht möglich.",
      false,
      undefined,
    ],
    ["offline with its own message", { is_offline: true, status_message: "Kein Netz" }, "Kein Netz", false, undefined],
    ["a newer version", { update_available: true, latest_version: "2.0.0" }, "Update verfügbar: 2.0.0", true, "2.0.0"],
    [
      "available without a version",
      { update_available: true, latest_version: null, status_message: "Neu" },
      "Neu",
      true,
      null,
    ],
    ["up to date with a message", { update_available: false, status_message: "Alles aktuell" }, "Alles aktuell", false, null],
    ["up to date", { update_available: false, latest_version: "1.5.1" }, "Zarnwick ist auf dem neuesten Stand.", false, null],
  ] as const)("%s", async (_label, reply, text, plannable, reported) => {
    fake.answer("check_for_updates_cmd", reply);
    const { onUpdateResult } = await mount({ checkOnOpen: true });
    expect(calls("check_for_updates_cmd")).toEqual([{}]);
    expect(message()).toBe(text);
    expect(button("Update planen") !== null).toBe(plannable);
    if (reported === undefined) expect(onUpdateResult).not.toHaveBeenCalled();
    else expect(onUpdateResult).toHaveBeenCalledWith(reported);
  });

  it("shows the pill's known version as available without a check", async () => {
    await mount({ knownUpdateVersion: "1.6.0" });
    expect(calls("check_for_updates_cmd")).toEqual([]);
    expect(message()).toBe("Update verfügbar: 1.6.0");
    expect(button("Update planen")).not.toBeNull();
  });

  it("checks by hand, and a failed check goes to the error handling", async () => {
    const { onError } = await mount();
    expect(message()).toBeNull();
    expect(button("Update planen")).toBeNull();
    fake.answer("check_for_updates_cmd", { update_available: true, latest_version: "2.0.0" });
    await click("Nach Updates suchen");
    expect(message()).toBe("Update verfügbar: 2.0.0");

    fake.fail("check_for_updates_cmd", failWithKind("invalid_input", "manifest"));
    await click("Nach Updates suchen");
    expect(onError).toHaveBeenCalledTimes(1);
    expect(message()).toBe("Update verfügbar: 2.0.0");
  });

  it("clears message, availability and plans when it opens again", async () => {
    fake.answer("plan_update_install_cmd", { version: "1.6.0", target_path: "/h/Zarnwick.AppImage" });
    fake.answer("get_cleanup_plan_cmd", { files_affected: [] });
    const { reopen } = await mount({ knownUpdateVersion: "1.6.0" });
    await click("Update planen");
    await click("Zarnwick bereinigen …");
    expect(screen.getByTestId("update-confirm-panel")).toBeTruthy();
    await reopen({ knownUpdateVersion: null });
    expect(message()).toBeNull();
    expect(button("Update planen")).toBeNull();
    expect(screen.queryByTestId("update-confirm-panel")).toBeNull();
    expect(screen.queryByTestId("cleanup-confirm-panel")).toBeNull();
  });
});

describe("update plan and installation", () => {
  it.each([
    [
      "the plan's version and target",
      { version: "2.0.0", target_path: "/home/anna/Zarnwick.AppImage" },
      "Update installieren (2.0.0)",
      "/home/anna/Zarnwick.AppImage",
      "2.0.0",
    ],
    ["an empty plan", {}, "Update installieren (neu)", "Geplantes Update bereit.", "1.9.0"],
  ] as const)("%s", async (_label, plan, title, target, installed) => {
    fake.answer("plan_update_install_cmd", plan).answer("install_update_cmd", { version: installed });
    const { onToast } = await mount({ knownUpdateVersion: "1.9.0" });
    await click("Update planen");
    expect(calls("plan_update_install_cmd")).toEqual([{ version: "1.9.0" }]);
    const panel = screen.getByTestId("update-confirm-panel");
    expect(panel.querySelector("h3")!.textContent).toBe(title);
    expect(panel.textContent).toContain(target);
    await click("Update jetzt installieren");
    expect(calls("install_update_cmd")).toEqual([{ version: installed }]);
    expect(screen.queryByTestId("update-confirm-panel")).toBeNull();
    expect(onToast).toHaveBeenCalledWith("Update installiert.");
  });

  it("drops the plan on cancel and keeps it when the installation fails", async () => {
    fake.answer("plan_update_install_cmd", { version: "2.0.0" });
    fake.fail("install_update_cmd", failWithKind("security_violation", "signature"));
    const { onError, onToast } = await mount({ knownUpdateVersion: "2.0.0" });
    await click("Update planen");
    await click("Abbrechen");
    expect(screen.queryByTestId("update-confirm-panel")).toBeNull();

    await click("Update planen");
    await click("Update jetzt installieren");
    expect(onError).toHaveBeenCalledTimes(1);
    expect(onToast).not.toHaveBeenCalled();
    expect(screen.getByTestId("update-confirm-panel")).toBeTruthy();
    expect((button("Update jetzt installieren") as HTMLButtonElement).disabled).toBe(false);
  });

  it("shows a failed plan to the error handling and no panel", async () => {
    fake.fail("plan_update_install_cmd", failWithKind("invalid_input", "no appimage"));
    const { onError } = await mount({ knownUpdateVersion: "2.0.0" });
    await click("Update planen");
    expect(onError).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId("update-confirm-panel")).toBeNull();
    expect(button("Update planen")).not.toBeNull();
  });
});

describe("cleanup", () => {
  const request = (mode: string) => ({
    mode,
    delete_designs: false,
    delete_snapshots: false,
    delete_app_data: false,
    packages_to_remove: [],
    confirmed: true,
    delete_ist_state: false,
    confirmed_ist_deletion: false,
  });
  const PLAN = { mode: "remove_managed_only", files_affected: [{ path: "~/.bashrc" }, { path: "~/.config/kitty/kitty.conf" }] };

  it.each([
    ["Nur Zarnwick-Zeilen entfernen", "remove_managed_only", "Zarnwick-Zeilen sauber entfernt"],
    ["Ursprungszustand wiederherstellen", "restore_original", "Ursprungszustand wiederhergestellt"],
  ])("%s sends the exact request", async (label, mode, toast) => {
    fake.answer("get_cleanup_plan_cmd", PLAN).answer("execute_cleanup_cmd", { success: true });
    const { onToast, onDraftRefresh } = await mount();
    await click("Zarnwick bereinigen …");
    expect(calls("get_cleanup_plan_cmd")).toEqual([{ mode: "remove_managed_only" }]);
    const panel = screen.getByTestId("cleanup-confirm-panel");
    expect(panel.textContent).toContain("Zarnwick bereinigen");
    expect(panel.textContent).toContain(
      "Gefunden: 2 verwaltete Datei(en). Wähle, ob nur Zarnwick-Zeilen entfernt oder der Ursprungszustand wiederhergestellt werden soll.",
    );
    await click(label);
    expect(calls("execute_cleanup_cmd")).toEqual([{ request: request(mode) }]);
    expect(screen.queryByTestId("cleanup-confirm-panel")).toBeNull();
    expect(onDraftRefresh).toHaveBeenCalledTimes(1);
    expect(onToast).toHaveBeenCalledWith(toast);
  });

  it("blocks the box, the installation and the cleanup while one runs, and keeps the panel on failure", async () => {
    fake.answer("get_cleanup_plan_cmd", PLAN).answer("plan_update_install_cmd", { version: "2.0.0" });
    const { onError, onDraftRefresh } = await mount({ knownUpdateVersion: "2.0.0" });
    await click("Update planen");
    await click("Zarnwick bereinigen …");
    const release = held("execute_cleanup_cmd");
    await click("Nur Zarnwick-Zeilen entfernen");
    const disabled = () =>
      [
        screen.getByRole("checkbox"),
        button("Update jetzt installieren"),
        button("Nur Zarnwick-Zeilen entfernen"),
        button("Ursprungszustand wiederherstellen"),
      ].map((b) => (b as HTMLInputElement).disabled);
    expect(disabled()).toEqual([true, true, true, true]);

    await release(Promise.reject({ kind: "interrupted_transaction", message: "journal" }));
    expect(onError).toHaveBeenCalledTimes(1);
    expect(onDraftRefresh).not.toHaveBeenCalled();
    expect(screen.getByTestId("cleanup-confirm-panel")).toBeTruthy();
    expect(disabled()).toEqual([false, false, false, false]);
  });
});

describe("automatic check box and exports", () => {
  it("saves a copy with the new value and keeps the reply, else the copy", async () => {
    fake.answer("save_update_settings_cmd", (a: Args) => ({ ...(a.settings as Args), last_checked_at: "x" }));
    const { onToast } = await mount();
    const box = () => screen.getByRole("checkbox", { name: "Beim Start automatisch nach Updates suchen (optional)" }) as HTMLInputElement;
    expect(box().checked).toBe(false);
    fireEvent.click(box());
    await settle();
    expect(calls("save_update_settings_cmd")).toEqual([
      { settings: { channel: "stable", auto_check_enabled: true, ignored_versions: [] } },
    ]);
    expect(box().checked).toBe(true);
    expect(onToast).toHaveBeenLastCalledWith("Automatische Update-Prüfung beim Start aktiviert.");

    fake.answer("save_update_settings_cmd", null);
    fireEvent.click(box());
    await settle();
    expect(calls("save_update_settings_cmd")[1]).toEqual({
      settings: { channel: "stable", auto_check_enabled: false, ignored_versions: [], last_checked_at: "x" },
    });
    expect(box().checked).toBe(false);
    expect(onToast).toHaveBeenLastCalledWith("Automatische Update-Prüfung beim Start deaktiviert.");
  });

  it("keeps the box as it was when saving fails and hides it without settings", async () => {
    fake.fail("save_update_settings_cmd", failWithKind("invalid_input", "disk"));
    const { onError } = await mount();
    fireEvent.click(screen.getByRole("checkbox"));
    await settle();
    expect(onError).toHaveBeenCalledTimes(1);
    expect((screen.getByRole("checkbox") as HTMLInputElement).checked).toBe(false);

    cleanup();
    fake.fail("get_update_settings_cmd", failWithKind("parse_error", "settings"));
    const second = await mount();
    expect(screen.queryByRole("checkbox")).toBeNull();
    expect(second.onError).not.toHaveBeenCalled();
  });

  it.each([
    ["Diagnose exportieren", "export_diagnostics_to_file_cmd", { format: "markdown" }, "~/zarnwick-diagnose.md", "Diagnose exportiert: ~/zarnwick-diagnose.md"],
    ["Diagnose exportieren", "export_diagnostics_to_file_cmd", { format: "markdown" }, null, "Diagnose exportiert."],
    ["Sicherungsdatei exportieren", "export_ist_backup_cmd", {}, "/h/backup.json", "Sicherungsdatei exportiert: /h/backup.json"],
    ["Sicherungsdatei exportieren", "export_ist_backup_cmd", {}, "", "Sicherungsdatei exportiert."],
  ])("%s with %s → %s", async (label, cmd, args, path, toast) => {
    fake.answer(cmd, path);
    const { onToast } = await mount();
    await click(label);
    expect(calls(cmd)).toEqual([args]);
    expect(onToast).toHaveBeenCalledWith(toast);
  });

  it("shows the privacy hint in both languages", async () => {
    await mount({}, "en");
    expect(screen.getByTestId("status-export-privacy-hint").textContent).toMatch(/^The diagnostics contain system data/);
    expect(screen.getByRole("button", { name: "Clean up Zarnwick …" })).toBeTruthy();
  });
});
