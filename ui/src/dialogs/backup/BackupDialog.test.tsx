import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CATALOGUE, LanguageProvider, translate, type Language } from "../../i18n";
import { FakeTransport, failWithKind } from "../../test/fakeTransport";
import { BackupDialog, type BackupDialogProps } from "./BackupDialog";
import { inspectionText, previewText } from "./texts";

const IST = { captured_at: "2026-12-01T10:00:00Z", files: [{ path: "/h/.bashrc", kind: "file" }, { path: "/h/kitty.conf", kind: "file" }] };
const OVERVIEW = { ist: { file_count: 2 }, backups: [], archive: [], zarnwick_layer_present: false };
const SNAPSHOTS = { snapshots: [{ id: "snap-1", label: "Vor dem Anwenden des Designs" }], damaged_count: 0 };
const SCAN_NONE = { candidates: [], orphaned_temp_files: [], unreadable: [], damaged_journals: [] };
const PREVIOUS_NONE = { legacy: null, backups: [], archive: [] };
const PREVIEW = {
  files: [
    { path: "/h/kitty.conf", component: "kitty", diff_kind: "modified" },
    { path: "/h/.bashrc", component: null, diff_kind: "identical" },
  ],
  changed_files_count: 1,
  total_files: 2,
  external_drift_count: 0,
  warnings: [],
};

let fake: FakeTransport;
const calls = (name: string) => fake.sent.filter((s) => s.cmd === name).map((s) => s.args);
const settle = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));
const de = (key: string, values?: Record<string, unknown>) => translate(CATALOGUE, "de", key, values);
const en = (key: string, values?: Record<string, unknown>) => translate(CATALOGUE, "en", key, values);

async function mount(language: Language = "de") {
  const s = { onClose: vi.fn(), onDone: vi.fn(), onError: vi.fn() };
  const props: BackupDialogProps = { open: true, ...s };
  render(
    <LanguageProvider initialLanguage={language}>
      <BackupDialog {...props} />
    </LanguageProvider>,
  );
  await settle();
  return s;
}

const click = async (name: string, within_?: HTMLElement) => {
  const scope = within_ ? within(within_) : screen;
  fireEvent.click(scope.getByRole("button", { name }));
  await settle();
};
const panel = () => screen.queryByTestId("backup-confirm-panel");
const primary = () => within(panel()!).getAllByRole("button").at(-1) as HTMLButtonElement;

beforeEach(() => {
  fake = new FakeTransport()
    .answer("get_ist_state_info", IST)
    .answer("get_ist_overview_cmd", OVERVIEW)
    .answer("list_snapshots_cmd", SNAPSHOTS)
    .answer("scan_interrupted_transactions_cmd", SCAN_NONE)
    .answer("get_previous_ist_candidates_cmd", PREVIOUS_NONE)
    .answer("preview_restore_ist_state_cmd", PREVIEW)
    .answer("preview_restore_snapshot_cmd", PREVIEW)
    .install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

describe("loading", () => {
  it("asks the five commands at once and shows what they hold", async () => {
    await mount();
    expect(fake.names().slice(0, 5).sort()).toEqual([
      "get_ist_overview_cmd",
      "get_ist_state_info",
      "get_previous_ist_candidates_cmd",
      "list_snapshots_cmd",
      "scan_interrupted_transactions_cmd",
    ]);
    expect(screen.getByTestId("backup-ist-status").querySelector("dd")!.textContent).toBe("Gesichert (2 Dateien)");
    expect(screen.getByText("Wiederherstellungspunkte (1)")).toBeTruthy();
    expect(screen.queryByTestId("backup-recovery")).toBeNull();
    expect(screen.queryByTestId("backup-previous")).toBeNull();
    expect(screen.getByTestId("ist-export-privacy-hint").textContent).toBe(de("backupDialog.exportPrivacy"));
  });

  it("leaves a failing section away instead of showing an error, and counts no original state as not captured", async () => {
    fake
      .fail("scan_interrupted_transactions_cmd", failWithKind("io", "locked"))
      .fail("list_snapshots_cmd", failWithKind("io", "gone"))
      .answer("get_ist_state_info", null);
    const s = await mount();
    expect(screen.queryByTestId("backup-recovery")).toBeNull();
    expect(s.onError).not.toHaveBeenCalled();
    expect(screen.getByText("Noch keine Wiederherstellungspunkte vorhanden.")).toBeTruthy();
    expect(screen.getByTestId("backup-ist-status").querySelector("dd")!.textContent).toBe("Noch nicht erfasst");
    const restore = screen.getByRole("button", { name: "Prüfen & wiederherstellen" }) as HTMLButtonElement;
    const copy = screen.getByRole("button", { name: "Extra 1:1-Kopie sichern" }) as HTMLButtonElement;
    expect([restore.disabled, copy.disabled, copy.title]).toEqual([true, true, "Wird beim ersten Anwenden automatisch erfasst."]);
  });
});

describe("interrupted transactions", () => {
  const SCAN = {
    candidates: [
      { transaction_id: "tx-partial", kind: "partial", files: [{ path: "/h/kitty.conf", state: "desired_content" }, { path: "/h/.bashrc", state: "snapshot_content" }] },
      { transaction_id: "tx-diverged", kind: "diverged", files: [{ path: "/h/config.fish", state: "diverged" }] },
      { transaction_id: "tx-odd", kind: "future_kind", files: [] },
    ],
    unreadable: [{ transaction_id: "tx-bad", reason: "truncated" }],
    damaged_journals: [{ path: "/j/broken.json", error: "not json" }],
  };
  const entry = (id: string) => document.querySelector<HTMLElement>(`[data-transaction-id="${id}"]`)!;
  const labels = (id: string) => within(entry(id)).getAllByRole("button").map((b) => b.textContent);

  beforeEach(() => fake.answer("scan_interrupted_transactions_cmd", SCAN));

  it("lists each entry with its kind's actions, files and states", async () => {
    await mount();
    expect(screen.getByText("Unterbrochene Transaktionen (5)")).toBeTruthy();
    expect(labels("tx-partial")).toEqual(["Stand davor zurückholen", "Dateien so lassen"]);
    expect(labels("tx-diverged")).toEqual(["Dateien so lassen"]);
    expect(labels("tx-odd")).toEqual(["Dateien so lassen"]);
    const files = within(entry("tx-partial")).getByTestId("backup-recovery-files");
    expect(files.querySelector("summary")!.textContent).toBe("Betroffene Dateien (2)");
    expect(Array.from(files.querySelectorAll("li")).map((li) => li.textContent)).toEqual([
      "/h/kitty.conf — neu geschrieben",
      "/h/.bashrc — vorheriger Stand",
    ]);
    expect(within(entry("tx-odd")).queryByTestId("backup-recovery-files")).toBeNull();
    expect(screen.getByTestId("backup-unreadable").textContent).toContain("Nicht lesbar: truncated");
    expect(screen.getByTestId("backup-damaged").textContent).toContain("Beschädigtes Protokoll: not json");
  });

  it("asks before leaving a partial one; cancel keeps it, the second answer abandons it", async () => {
    const s = await mount();
    await click("Dateien so lassen", entry("tx-partial"));
    expect(calls("resolve_interrupted_transaction_cmd")).toEqual([]);
    const question = within(entry("tx-partial")).getByTestId("backup-abandon-confirm");
    expect(question.textContent).toContain(de("backupDialog.abandonConfirm"));
    await click("Abbrechen", question);
    expect(screen.queryByTestId("backup-abandon-confirm")).toBeNull();
    expect(calls("resolve_interrupted_transaction_cmd")).toEqual([]);

    await click("Dateien so lassen", entry("tx-partial"));
    fake.answer("scan_interrupted_transactions_cmd", SCAN_NONE);
    await click("Trotzdem so lassen");
    expect(calls("resolve_interrupted_transaction_cmd")).toEqual([{ transactionId: "tx-partial", action: "abandon" }]);
    // Reloaded, then done with the draft refresh.
    expect(calls("scan_interrupted_transactions_cmd")).toHaveLength(2);
    expect(s.onDone).toHaveBeenCalledWith("Unterbrochene Transaktion bereinigt.");
    expect(screen.queryByTestId("backup-recovery")).toBeNull();
  });

  it("abandons a diverged one and an unreadable one without a question, rolls back and sets a journal aside", async () => {
    const s = await mount();
    await click("Dateien so lassen", entry("tx-diverged"));
    expect(screen.queryByTestId("backup-abandon-confirm")).toBeNull();
    await click("Dateien so lassen", screen.getByTestId("backup-unreadable"));
    await click("Stand davor zurückholen", entry("tx-partial"));
    expect(calls("resolve_interrupted_transaction_cmd")).toEqual([
      { transactionId: "tx-diverged", action: "abandon" },
      { transactionId: "tx-bad", action: "abandon" },
      { transactionId: "tx-partial", action: "rollback" },
    ]);
    await click("Zur Seite legen");
    expect(calls("quarantine_damaged_journal_cmd")).toEqual([{ path: "/j/broken.json" }]);
    expect(s.onDone).toHaveBeenLastCalledWith("Beschädigtes Protokoll zur Seite gelegt.", true);
  });

  it("a failed resolve goes to the error handling", async () => {
    fake.fail("resolve_interrupted_transaction_cmd", failWithKind("io", "nope"));
    const s = await mount();
    await click("Stand davor zurückholen", entry("tx-partial"));
    expect(s.onError).toHaveBeenCalledTimes(1);
    expect(s.onDone).not.toHaveBeenCalled();
  });
});

describe("earlier original states", () => {
  const PREVIOUS = {
    legacy: { captured_at: "2024-03-04T05:06:07Z", file_count: 1, path: "/old" },
    backups: [{ name: "zarnwick-ist-2026.json", modified: "2026-11-30T23:59:58.123+01:00", path: "/b", size: 10 }],
    archive: [{ id: "arch-1", captured_at: "2025-01-02T03:04:05Z", file_count: 2 }],
  };
  const INSPECTION = {
    file_count: 3,
    skipped: [{ path: "/a" }, { path: "/b" }, { path: "/c" }, { path: "/d" }],
    missing: [{ kind: "terminal", name: "kitty", version_before: "0.26.5" }, { kind: "program", name: "starship", version_before: null }],
    preview: PREVIEW,
  };

  beforeEach(() => {
    fake
      .answer("get_previous_ist_candidates_cmd", PREVIOUS)
      .answer("read_ist_backup_file_cmd", "{backup text}")
      .answer("inspect_ist_backup_cmd", INSPECTION)
      .answer("restore_from_ist_backup_cmd", { outcome: { kind: "committed" }, adopted: false, adopt_error: "locked" })
      .answer("adopt_previous_ist_cmd", { adopted: true, file_count: 1, adopt_error: null });
  });

  it("shows each entry with its date cut to the day", async () => {
    await mount();
    expect(screen.getByText("Neuer PC? Aus einer Sicherungsdatei wiederherstellen")).toBeTruthy();
    expect(screen.queryByTestId("backup-previous-lead")).toBeNull();
    expect(screen.getByTestId("backup-previous-file").querySelector("p")!.textContent).toBe(
      "Sicherungsdatei vom 2026-11-30 (zarnwick-ist-2026.json)",
    );
    expect(screen.getByTestId("backup-previous-archive").querySelector("p")!.textContent).toBe(
      "Archivierter Ursprungszustand vom 2025-01-02 (2 Dateien)",
    );
    expect(screen.getByTestId("backup-previous-legacy").querySelector("p")!.textContent).toBe(
      "Ursprungszustand aus der früheren Version vom 2024-03-04 (1 Datei)",
    );
  });

  it.each([
    ["with no original state the adopt box starts ticked", null, true],
    ["with one captured it starts unticked", IST, false],
  ] as const)("%s", async (_label, ist, ticked) => {
    fake.answer("get_ist_state_info", ist);
    await mount();
    await click("Prüfen & wiederherstellen", screen.getByTestId("backup-previous-file"));
    expect(calls("inspect_ist_backup_cmd")).toEqual([{ text: "{backup text}" }]);
    expect(panel()!.querySelector("h3")!.textContent).toBe("Aus Sicherungsdatei „zarnwick-ist-2026.json“ wiederherstellen");
    const box = screen.getByTestId("backup-adopt-checkbox") as HTMLInputElement;
    expect(box.checked).toBe(ticked);
    fireEvent.click(box);
    await settle();
    await click("Jetzt wiederherstellen");
    expect(calls("restore_from_ist_backup_cmd")).toEqual([{ text: "{backup text}", confirmed: true, adoptAsIst: !ticked }]);
  });

  it("reports a restore whose adoption failed and drops the panel", async () => {
    const s = await mount();
    await click("Prüfen & wiederherstellen", screen.getByTestId("backup-previous-file"));
    expect(screen.getByTestId("backup-inspection-skipped").textContent).toBe(
      "4 Dateien aus der Sicherungsdatei werden nicht zurückgeschrieben, weil Zarnwick sie auf diesem Rechner nicht verwaltet: /a, /b, /c …",
    );
    expect(screen.getByTestId("backup-inspection-missing").textContent).toBe(
      "Das fehlt auf diesem PC: kitty (0.26.5), starship. Unter „Tools & Software“ kannst du es installieren.",
    );
    await click("Jetzt wiederherstellen");
    expect(s.onDone).toHaveBeenCalledWith(
      "Aus der Sicherungsdatei wiederhergestellt. Als Ursprungszustand konnte sie nicht übernommen werden: locked",
    );
    expect(panel()).toBeNull();
  });

  it.each([
    ["backup", "backup-previous-file", "Die Sicherungsdatei als Ursprungszustand übernehmen", { source: "backup", name: "zarnwick-ist-2026.json" }],
    ["archive", "backup-previous-archive", "Den archivierten Stand als Ursprungszustand übernehmen", { source: "archive", name: "arch-1" }],
    ["legacy", "backup-previous-legacy", "Den Stand der früheren Version als Ursprungszustand übernehmen", { source: "legacy", name: null }],
  ] as const)("adopts the %s entry without a draft refresh", async (_label, testId, title, args) => {
    const s = await mount();
    await click("Als Ursprungszustand übernehmen", screen.getByTestId(testId));
    expect(calls("adopt_previous_ist_cmd")).toEqual([]);
    expect(panel()!.querySelector("h3")!.textContent).toBe(title);
    expect(screen.getByTestId("backup-adopt-hint").textContent).toBe(
      `${de("backupDialog.adoptHint")} Der bisherige Ursprungszustand wird archiviert und bleibt erhalten.`,
    );
    await click("Jetzt übernehmen");
    expect(calls("adopt_previous_ist_cmd")).toEqual([args]);
    expect(s.onDone).toHaveBeenCalledWith(
      "Ursprungszustand übernommen (1 Datei). Es wurde keine Datei deines Terminals verändert.",
      true,
    );
  });

  it("without an original state leads with the found state and a hint without the archive sentence", async () => {
    fake.answer("get_ist_state_info", null);
    await mount();
    expect(screen.getByText("Früherer Ursprungszustand gefunden")).toBeTruthy();
    expect(screen.getByTestId("backup-previous-lead")).toBeTruthy();
    await click("Als Ursprungszustand übernehmen", screen.getByTestId("backup-previous-legacy"));
    expect(screen.getByTestId("backup-adopt-hint").textContent).toBe(de("backupDialog.adoptHint"));
  });
});

describe("the restore points", () => {
  it("tell two points before the same design apart by their time", async () => {
    const label = "Vor dem Anwenden von 'Retro CRT (Amber)'";
    fake.answer("list_snapshots_cmd", {
      snapshots: [
        { id: "a", label, created_at: "2026-12-28T10:15:00Z" },
        { id: "b", label, created_at: "2026-12-28T11:40:00Z" },
      ],
      damaged_count: 0,
    });
    await mount();
    const rows = screen.getAllByTestId("backup-snapshot").map((row) => row.querySelector("span")!.textContent);
    expect(rows[0]!.startsWith(`${label} · `)).toBe(true);
    expect(new Set(rows).size).toBe(2);
  });
});

describe("the restore review", () => {
  it("names each component once, counts only what changed outside, and takes the focus", async () => {
    const file = (path: string, component: string, external: boolean) => ({ path, component, diff_kind: "modified", is_externally_modified: external });
    fake.answer("preview_restore_ist_state_cmd", {
      ...PREVIEW,
      files: [file("/h/.config/kitty/kitty.conf", "kitty", false), file("/h/.config/kitty/zarnwick.conf", "kitty", false), file("/h/.bashrc", "bash", true)],
      total_files: 3,
      changed_files_count: 3,
      external_drift_count: 1,
    });
    await mount();
    const opener = within(screen.getByTestId("backup-ist")).getByRole("button", { name: "Prüfen & wiederherstellen" });
    opener.focus();
    await click("Prüfen & wiederherstellen", screen.getByTestId("backup-ist"));
    expect(panel()!.textContent).toContain("Betroffen: kitty, bash");
    expect(panel()!.textContent).toContain("Hinweis: 1 Datei wurde außerhalb von Zarnwick verändert.");
    expect(document.activeElement).toBe(panel());
    await click("Abbrechen", panel()!);
    expect(document.activeElement).toBe(opener);
  });
});

describe("original state and restore points", () => {
  it("restores the original state after its preview and closes", async () => {
    fake.answer("restore_ist_state_cmd", { kind: "committed" });
    const s = await mount();
    await click("Prüfen & wiederherstellen", screen.getByTestId("backup-ist"));
    expect(panel()!.textContent).toContain("1 von 2 Dateien werden geändert");
    await click("Jetzt wiederherstellen");
    expect(calls("restore_ist_state_cmd")).toHaveLength(1);
    expect(s.onDone).toHaveBeenCalledWith("Ursprungszustand wiederhergestellt.");
    expect(s.onClose).toHaveBeenCalled();
  });

  it("restores a restore point by its id, and a failed restore keeps the panel", async () => {
    fake.fail("restore_snapshot_cmd", failWithKind("io", "busy"));
    const s = await mount();
    await click("Prüfen & wiederherstellen", screen.getByTestId("backup-snapshot"));
    expect(calls("preview_restore_snapshot_cmd")).toEqual([{ id: "snap-1" }]);
    expect(panel()!.querySelector("h3")!.textContent).toBe("Wiederherstellungspunkt „Vor dem Anwenden des Designs“ wiederherstellen");
    await click("Jetzt wiederherstellen");
    expect([s.onError.mock.calls.length, s.onDone.mock.calls.length, panel() !== null]).toEqual([1, 0, true]);
    fake.answer("restore_snapshot_cmd", { kind: "committed" });
    await click("Jetzt wiederherstellen");
    expect(s.onDone).toHaveBeenCalledWith("Wiederherstellungspunkt snap-1 wiederhergestellt.");
  });

  it("ignores a second confirmation while the first one runs", async () => {
    let release: (v: unknown) => void = () => {};
    fake.answer("restore_ist_state_cmd", () => new Promise((r) => (release = r)));
    await mount();
    await click("Prüfen & wiederherstellen", screen.getByTestId("backup-ist"));
    const button = primary();
    fireEvent.click(button);
    fireEvent.click(button);
    await settle();
    expect(button.disabled).toBe(true);
    expect(calls("restore_ist_state_cmd")).toHaveLength(1);
    release({ kind: "committed" });
    await settle();
  });

  it("a failed preview opens no panel", async () => {
    fake.fail("preview_restore_ist_state_cmd", failWithKind("io", "x"));
    const s = await mount();
    await click("Prüfen & wiederherstellen", screen.getByTestId("backup-ist"));
    expect([s.onError.mock.calls.length, panel()]).toEqual([1, null]);
  });

  it("toasts the exported copy's path", async () => {
    fake.answer("export_ist_backup_cmd", "/h/.local/share/zarnwick/backups/ist.json");
    const s = await mount();
    await click("Extra 1:1-Kopie sichern");
    expect(s.onDone).toHaveBeenCalledWith("Sicherungsdatei exportiert: /h/.local/share/zarnwick/backups/ist.json", true);
  });

  describe("a new original state", () => {
    const openSetNew = async () => {
      const s = await mount();
      fireEvent.click(screen.getByRole("button", { name: "Aktuellen Stand als neuen Ursprungszustand festlegen" }));
      await settle();
      return s;
    };

    it("with the layer warning needs the acknowledgement", async () => {
      fake.answer("get_ist_overview_cmd", { ...OVERVIEW, zarnwick_layer_present: true });
      fake.answer("export_ist_backup_cmd", "/b/copy.json").answer("set_new_ist_state_cmd", { file_count: 2 });
      const s = await openSetNew();
      expect(screen.getByTestId("backup-layer-warning").textContent).toContain("Achtung:");
      expect(primary().textContent).toBe("Jetzt festlegen");
      expect(primary().disabled).toBe(true);
      fireEvent.click(screen.getByTestId("backup-layer-ack"));
      expect(primary().disabled).toBe(false);
      await click("Jetzt festlegen");
      expect(fake.names().filter((n) => n === "export_ist_backup_cmd" || n === "set_new_ist_state_cmd")).toEqual([
        "export_ist_backup_cmd",
        "set_new_ist_state_cmd",
      ]);
      expect(calls("set_new_ist_state_cmd")).toEqual([{ confirmed: true }]);
      expect(s.onDone).toHaveBeenCalledWith("Neuer Ursprungszustand festgelegt.");
    });

    it("sets nothing when the extra copy fails, shows the error and keeps the panel", async () => {
      fake.fail("export_ist_backup_cmd", failWithKind("io", "backups folder is a file"));
      const s = await openSetNew();
      await click("Jetzt festlegen");
      expect(calls("set_new_ist_state_cmd")).toEqual([]);
      expect(s.onError).toHaveBeenCalledTimes(1);
      expect(s.onDone).not.toHaveBeenCalled();
      expect(panel()!.querySelector("h3")!.textContent).toBe("Neuen Ursprungszustand festlegen");
    });

    it("without an original state makes no copy first", async () => {
      fake.answer("get_ist_state_info", null).answer("set_new_ist_state_cmd", { file_count: 2 });
      await openSetNew();
      expect(screen.queryByTestId("backup-layer-warning")).toBeNull();
      await click("Jetzt festlegen");
      expect([calls("export_ist_backup_cmd").length, calls("set_new_ist_state_cmd").length]).toEqual([0, 1]);
    });
  });
});

describe("preview and inspection texts", () => {
  const t = (language: Language) => (key: string, values?: Record<string, unknown>) => translate(CATALOGUE, language, key, values);
  const changed = (n: number) => Array.from({ length: n }, (_, i) => ({ path: `/f${i}`, component: i % 2 ? null : `c${i}`, diff_kind: "modified" }));

  it("lists 5 of 12 changed files and marks the rest", () => {
    const text = previewText({ files: [...changed(12), { path: "/same", diff_kind: "identical" }] }, t("de"));
    expect(text.counts).toBe("12 von 13 Dateien werden geändert");
    expect(text.changed).toBe("Betroffen: c0, /f1, c2, /f3, c4 …");
  });

  it("takes the reply's counts, the first 3 warnings and no list when nothing changes", () => {
    const text = previewText(
      { files: [{ path: "/a", diff_kind: "identical" }], changed_files_count: 0, total_files: 1, warnings: ["w1", "w2", "w3", "w4"] },
      t("en"),
    );
    expect([text.counts, text.changed, text.drift, text.warnings]).toEqual(["0 of 1 file will be changed", null, null, ["w1", "w2", "w3"]]);
  });

  it.each([
    ["de", 1, "1 von 1 Datei wird geändert", "Hinweis: 1 Datei wurde außerhalb von Zarnwick verändert.", "1 Datei kann hier wiederhergestellt werden", "1 Datei aus der Sicherungsdatei wird nicht zurückgeschrieben, weil Zarnwick sie auf diesem Rechner nicht verwaltet: /s0"],
    ["de", 2, "2 von 2 Dateien werden geändert", "Hinweis: 2 Dateien wurden außerhalb von Zarnwick verändert.", "2 Dateien können hier wiederhergestellt werden", "2 Dateien aus der Sicherungsdatei werden nicht zurückgeschrieben, weil Zarnwick sie auf diesem Rechner nicht verwaltet: /s0, /s1"],
    ["en", 1, "1 of 1 file will be changed", "Note: 1 file was changed outside Zarnwick.", "1 file can be restored here", "1 file from the backup file is not written back because Zarnwick does not manage it on this computer: /s0"],
    ["en", 2, "2 of 2 files will be changed", "Note: 2 files were changed outside Zarnwick.", "2 files can be restored here", "2 files from the backup file are not written back because Zarnwick does not manage them on this computer: /s0, /s1"],
  ] as const)("%s at %d", (language, n, counts, drift, contained, skipped) => {
    const preview = { files: changed(n), external_drift_count: n };
    const text = inspectionText(
      { file_count: n, skipped: Array.from({ length: n }, (_, i) => ({ path: `/s${i}` })), missing: [], preview },
      t(language),
    );
    expect([text.preview.counts, text.preview.drift, text.contained, text.skipped, text.missing]).toEqual([counts, drift, contained, skipped, null]);
  });
});

describe("counted texts", () => {
  it.each([
    ["done.adopted", 1, "Ursprungszustand übernommen (1 Datei). Es wurde keine Datei deines Terminals verändert.", "Original state taken over (1 file). No file of your terminal was changed."],
    ["done.adopted", 2, "Ursprungszustand übernommen (2 Dateien). Es wurde keine Datei deines Terminals verändert.", "Original state taken over (2 files). No file of your terminal was changed."],
    ["archivedFrom", 1, "Archivierter Ursprungszustand vom D (1 Datei)", "Archived original state from D (1 file)"],
    ["archivedFrom", 2, "Archivierter Ursprungszustand vom D (2 Dateien)", "Archived original state from D (2 files)"],
    ["legacyFrom", 1, "Ursprungszustand aus der früheren Version vom D (1 Datei)", "Original state from the earlier version, D (1 file)"],
    ["legacyFrom", 2, "Ursprungszustand aus der früheren Version vom D (2 Dateien)", "Original state from the earlier version, D (2 files)"],
    ["istSaved", 1, "Gesichert (1 Datei)", "Saved (1 file)"],
    ["istSaved", 2, "Gesichert (2 Dateien)", "Saved (2 files)"],
    ["copyCount", 1, "1 1:1-Sicherung", "1 1:1 backup"],
    ["copyCount", 2, "2 1:1-Sicherungen", "2 1:1 backups"],
    ["interruptedHeading", 1, "Unterbrochene Transaktionen (1)", "Interrupted transactions (1)"],
    ["interruptedHeading", 2, "Unterbrochene Transaktionen (2)", "Interrupted transactions (2)"],
    ["affectedFilesCount", 2, "Betroffene Dateien (2)", "Affected files (2)"],
    ["snapshotsHeading", 2, "Wiederherstellungspunkte (2)", "Restore points (2)"],
    ["archivedCount", 2, "2 archiviert", "2 archived"],
  ] as const)("%s at %d", (key, count, german, english) => {
    expect([de(`backupDialog.${key}`, { count, date: "D" }), en(`backupDialog.${key}`, { count, date: "D" })]).toEqual([german, english]);
  });

  it("shows the archive and copy counts in the dialog, in English too", async () => {
    fake.answer("get_ist_overview_cmd", { ...OVERVIEW, archive: [{ id: "a" }], backups: [{ name: "x" }, { name: "y" }] });
    fake.answer("get_ist_state_info", { files: [{ path: "/a" }] });
    await mount("en");
    expect(screen.getByTestId("backup-ist-copies").querySelector("dd")!.textContent).toBe("1 archived · 2 1:1 backups");
    expect(screen.getByTestId("backup-ist-status").querySelector("dd")!.textContent).toBe("Saved (1 file)");
    expect(screen.getByRole("dialog").getAttribute("aria-labelledby")).toBeTruthy();
    expect(screen.getByText("Restore points & original state")).toBeTruthy();
  });
});
