import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, type Language } from "../../i18n";
import { settle } from "../../test/dom";
import { FakeTransport, failWithKind, failWithText } from "../../test/fakeTransport";
import { ApplyDialog, type ApplyDialogProps } from "./ApplyDialog";

let fake: FakeTransport;

const STARSHIP_ONLY = {
  target_path: "/h/.config/kitty/kitty.conf",
  has_changes: false,
  lines: [],
  starship: { target_path: "/h/.config/starship.toml", lines: ["@@ -0,0 +1,2 @@", "+format = \"$all\"", "-old = 1", " context"] },
  fastfetch: null,
  shell: { target_path: "/h/.bashrc", lines: [] },
  extra_files: [],
};
const APPLIED = { terminal_id: "kitty", applied_files: ["/h/.config/kitty/kitty.conf"], journal_warning: null, warnings: [], components: [{ component: "kitty", files: [], result: "reloaded", message_code: "reloaded", detail: null }] };

function mount(patch: Partial<ApplyDialogProps> = {}, language: Language = "de") {
  const spies = { onClose: vi.fn(), onDone: vi.fn(), onError: vi.fn(), onApplyAllChange: vi.fn() };
  const props: ApplyDialogProps = { mode: "apply", terminalId: "kitty", terminalName: "Kitty", applyAll: false, driftedFiles: [], ...spies, ...patch };
  const view = (p: ApplyDialogProps) => (
    <LanguageProvider initialLanguage={language}>
      <ApplyDialog {...p} />
    </LanguageProvider>
  );
  const { rerender } = render(view(props));
  return { ...spies, rerender: (p: Partial<ApplyDialogProps>) => rerender(view({ ...props, ...p })) };
}

const applyNow = () => screen.getByTestId("apply-now") as HTMLButtonElement;
const konsoleBox = () => screen.queryByTestId("apply-konsole-default") as HTMLInputElement | null;
const driftWarning = () => screen.queryByTestId("apply-drift-warning")?.textContent ?? null;

beforeEach(() => {
  fake = new FakeTransport().answer("v2_preview_draft_diff", STARSHIP_ONLY).answer("v2_apply_draft", APPLIED).install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

describe("the diff", () => {
  it("an empty main diff and one starship file: one file, only that one, lines marked", async () => {
    mount();
    expect(screen.getByText("Vorschau wird geladen …")).toBeTruthy();
    expect(applyNow().disabled).toBe(true);
    await settle();
    expect(screen.getByTestId("apply-file-count").textContent).toBe("1 Datei wird geändert");
    expect(screen.getAllByTestId("apply-file").map((f) => f.querySelector("h3")?.textContent)).toEqual(["/h/.config/starship.toml"]);
    const kinds = [...document.querySelectorAll(".zw-diff-line")].map((l) => l.className.replace("zw-diff-line zw-diff-", ""));
    expect(kinds).toEqual(["hunk", "added", "removed", "hunk"]);
    expect(screen.queryByText("Keine Unterschiede zur aktuellen Konfiguration.")).toBeNull();
    expect(applyNow().disabled).toBe(false);
    expect(fake.argsOf("v2_preview_draft_diff")).toEqual([{ terminalId: "kitty", applyAll: false }]);
  });

  it("several files: the count, the main file under the terminal's name without a path, an extra file's fallback title", async () => {
    fake.answer("v2_preview_draft_diff", { has_changes: true, lines: ["+a"], extra_files: [{ lines: ["+b"] }], starship: null, fastfetch: { target_path: "/h/ff.jsonc", lines: ["-c"] }, shell: null });
    mount({}, "en");
    await settle();
    expect(screen.getByTestId("apply-file-count").textContent).toBe("3 files will be changed");
    expect(screen.getAllByTestId("apply-file").map((f) => f.querySelector("h3")?.textContent)).toEqual(["Kitty", "Extra file", "/h/ff.jsonc"]);
  });

  it("no changes anywhere: the no-differences text and no count", async () => {
    fake.answer("v2_preview_draft_diff", { ...STARSHIP_ONLY, starship: null });
    mount();
    await settle();
    expect(screen.getByText("Keine Unterschiede zur aktuellen Konfiguration.")).toBeTruthy();
    expect(screen.queryByTestId("apply-file-count")).toBeNull();
  });

  it("a failing diff shows the warning sign and the mapped text, reports it and keeps Apply disabled", async () => {
    fake.fail("v2_preview_draft_diff", failWithText("permission denied: /h/.config/kitty"));
    const { onError } = mount();
    await settle();
    expect(screen.getByTestId("apply-diff").textContent).toBe(
      "⚠ Zarnwick darf eine benötigte Konfigurationsdatei nicht lesen oder schreiben. Bitte prüfe die Dateirechte. (permission denied: /h/.config/kitty)",
    );
    expect(onError).toHaveBeenCalledTimes(1);
    expect(applyNow().disabled).toBe(true);
  });

  it("a change of the box waits for its own diff: loading again and Apply disabled meanwhile", async () => {
    const { rerender } = mount();
    await settle();
    expect(applyNow().disabled).toBe(false);
    fake.answer("v2_preview_draft_diff", () => new Promise(() => {}));
    rerender({ applyAll: true });
    expect(screen.getByText("Vorschau wird geladen …")).toBeTruthy();
    expect(applyNow().disabled).toBe(true);
  });

  it("a reply for an older state is dropped", async () => {
    const pending: Array<(v: unknown) => void> = [];
    fake.answer("v2_preview_draft_diff", () => new Promise((r) => pending.push(r)));
    const { rerender } = mount();
    await settle();
    rerender({ applyAll: true });
    await settle();
    expect(fake.argsOf("v2_preview_draft_diff")).toEqual([
      { terminalId: "kitty", applyAll: false },
      { terminalId: "kitty", applyAll: true, konsoleSetDefaultProfile: true },
    ]);
    await act(async () => pending[1]({ ...STARSHIP_ONLY, starship: null, lines: ["+new"], has_changes: true }));
    await act(async () => pending[0](STARSHIP_ONLY));
    await settle();
    expect(screen.getAllByTestId("apply-file").map((f) => f.querySelector("h3")?.textContent)).toEqual(["/h/.config/kitty/kitty.conf"]);
  });
});

describe("drifted files", () => {
  it("a reply without drifted_files keeps the shell's list and sends it as allowed", async () => {
    mount({ driftedFiles: ["/h/.config/kitty/kitty.conf", "/h/.bashrc"] });
    await settle();
    expect(driftWarning()).toBe(
      "⚠ Außerhalb von Zarnwick geändert und wird überschrieben: kitty.conf, .bashrc. Vorher wird automatisch ein Wiederherstellungspunkt angelegt.",
    );
    fireEvent.click(applyNow());
    await settle();
    expect(fake.argsOf("v2_apply_draft")).toEqual([
      { terminalId: "kitty", applyAll: false, overwriteDrifted: ["/h/.config/kitty/kitty.conf", "/h/.bashrc"] },
    ]);
  });

  it("a reply with an empty list clears the warning and sends no overwriteDrifted", async () => {
    fake.answer("v2_preview_draft_diff", { ...STARSHIP_ONLY, drifted_files: [] });
    mount({ driftedFiles: ["/h/.bashrc"] });
    await settle();
    expect(driftWarning()).toBeNull();
    fireEvent.click(applyNow());
    await settle();
    expect(fake.argsOf("v2_apply_draft")).toEqual([{ terminalId: "kitty", applyAll: false }]);
  });

  it("a reply's own list wins over the shell's", async () => {
    fake.answer("v2_preview_draft_diff", { ...STARSHIP_ONLY, drifted_files: ["/h/.config/starship.toml"] });
    mount({ driftedFiles: ["/h/.bashrc"] }, "en");
    await settle();
    expect(driftWarning()).toBe("⚠ Changed outside Zarnwick and will be overwritten: starship.toml. A restore point is created first.");
  });
});

describe("a file of the user's at a path the apply replaces", () => {
  it("is named in both languages before anything is written; nothing else changes", async () => {
    const reply = { ...STARSHIP_ONLY, users_files_replaced: ["~/.config/kitty/zarnwick.conf"] };
    for (const [language, text] of [
      ["de", "⚠ Eine Datei von dir liegt unter ~/.config/kitty/zarnwick.conf und wird ersetzt; sie bleibt im Ursprungszustand erhalten."],
      ["en", "⚠ A file of yours is at ~/.config/kitty/zarnwick.conf and will be replaced; it is kept in the original state."],
    ] as const) {
      fake.answer("v2_preview_draft_diff", reply);
      mount({}, language);
      await settle();
      expect(screen.getAllByTestId("apply-users-file").map((p) => p.textContent)).toEqual([text]);
      expect(fake.argsOf("v2_apply_draft")).toEqual([]);
      cleanup();
    }
    fake.answer("v2_preview_draft_diff", STARSHIP_ONLY);
    mount();
    await settle();
    expect(screen.queryByTestId("apply-users-file")).toBeNull();
  });
});

describe("the Konsole box", () => {
  it("Konsole starts checked; unticking sends false to the diff and to the apply", async () => {
    mount({ terminalId: "konsole", terminalName: "Konsole" });
    await settle();
    expect(konsoleBox()?.checked).toBe(true);
    fireEvent.click(konsoleBox()!);
    await settle();
    expect(konsoleBox()?.checked).toBe(false);
    fireEvent.click(applyNow());
    await settle();
    expect(fake.argsOf("v2_preview_draft_diff")).toEqual([
      { terminalId: "konsole", applyAll: false, konsoleSetDefaultProfile: true },
      { terminalId: "konsole", applyAll: false, konsoleSetDefaultProfile: false },
    ]);
    expect(fake.argsOf("v2_apply_draft")).toEqual([{ terminalId: "konsole", applyAll: false, konsoleSetDefaultProfile: false }]);
  });

  it("is absent for another terminal, and checked again after the terminal changes", async () => {
    const { rerender } = mount({ terminalId: "konsole", terminalName: "Konsole" });
    await settle();
    fireEvent.click(konsoleBox()!);
    rerender({ terminalId: "kitty", terminalName: "Kitty" });
    await settle();
    expect(konsoleBox()).toBeNull();
    rerender({ terminalId: "konsole", terminalName: "Konsole" });
    await settle();
    expect(konsoleBox()?.checked).toBe(true);
  });
});

describe("applying", () => {
  it("titles by mode and applyAll", () => {
    const { rerender } = mount();
    expect(screen.getByRole("dialog").getAttribute("aria-labelledby")).toBeTruthy();
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Entwurf auf Kitty anwenden?");
    rerender({ applyAll: true });
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Auf alle installierten Terminals anwenden?");
    rerender({ mode: "restore" });
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Ursprungszustand für Kitty wiederherstellen?");
  });

  it("success hands the outcome text to done and closes; a second press while working does nothing", async () => {
    let finish: (v: unknown) => void = () => {};
    fake.answer("v2_apply_draft", () => new Promise((r) => (finish = r)));
    const { onDone, onClose } = mount();
    await settle();
    fireEvent.click(applyNow());
    await settle();
    expect(applyNow().textContent).toBe("Arbeitet …");
    expect(applyNow().disabled).toBe(true);
    fireEvent.click(applyNow());
    await settle();
    expect(fake.argsOf("v2_apply_draft")).toHaveLength(1);
    await act(async () => finish(APPLIED));
    await settle();
    expect(onDone).toHaveBeenCalledWith("Angewendet. Kitty: sofort neu geladen.");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("a failed apply goes to the error handling and the dialog stays open", async () => {
    fake.fail("v2_apply_draft", failWithText("boom"));
    const { onDone, onClose, onError } = mount();
    await settle();
    fireEvent.click(applyNow());
    await settle();
    expect(onError).toHaveBeenCalledTimes(1);
    expect([onDone.mock.calls.length, onClose.mock.calls.length]).toEqual([0, 0]);
    expect(applyNow().disabled).toBe(false);
    expect(applyNow().textContent).toBe("Jetzt anwenden");
  });

  // The count is of the files the dialog listed as changed, not of the whole original state.
  const WHOLE_STATE = ["/h/a", "/h/b", "/h/c", "/h/d"];
  const changed = (paths: readonly string[]) => ({
    files: [
      ...paths.map((path) => ({ path, diff_kind: "modified", unified_diff: "@@ -1 +1 @@\n- x\n+ y\n" })),
      { path: "/h/same", diff_kind: "identical", unified_diff: null },
    ],
  });
  it.each([
    ["de", ["/h/a"], "Ursprungszustand wiederhergestellt (1 Datei)."],
    ["de", ["/h/a", "/h/b"], "Ursprungszustand wiederhergestellt (2 Dateien)."],
    ["en", ["/h/a", "/h/b"], "Original state restored (2 files)."],
  ] as const)("restore mode (%s, %j) calls v2_restore_ist and tells the count", async (language, files, text) => {
    fake.answer("preview_restore_ist_state_cmd", changed(files));
    fake.answer("v2_restore_ist", { terminal_id: "kitty", restored_files: WHOLE_STATE, journal_warning: null });
    const { onDone, onClose } = mount({ mode: "restore" }, language);
    await settle();
    expect(fake.argsOf("v2_preview_draft_diff")).toEqual([]);
    fireEvent.click(screen.getByTestId("apply-restore-now"));
    await settle();
    expect(fake.argsOf("v2_restore_ist")).toEqual([{ terminalId: "kitty" }]);
    expect(onDone).toHaveBeenCalledWith(text);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["de", "Es wurde noch kein Ursprungszustand erfasst: Es gibt nichts wiederherzustellen."],
    ["en", "No original state has been captured yet: there is nothing to restore."],
  ] as const)("restore before anything was captured says so in %s and offers nothing", async (language, text) => {
    fake.answer("preview_restore_ist_state_cmd", failWithKind("ist_state_missing", "no original state has been captured yet"));
    const { onError } = mount({ mode: "restore" }, language);
    await settle();
    expect(screen.getByTestId("apply-not-captured").textContent).toBe(text);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(onError).not.toHaveBeenCalled();
    expect((screen.getByTestId("apply-restore-now") as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("what the dialog tells before anything is written", () => {
  const hunk = (n: number) => ["@@ -113,3 +113,32 @@", ...Array.from({ length: n }, (_, i) => `+ line ${i}`)];
  const LONG = {
    ...STARSHIP_ONLY,
    starship: null,
    extra_files: [
      { target_path: "/h/.bashrc", config_exists: true, lines: hunk(23), more_lines: ["+ line 23", "+ line 24"], truncated: true },
      { target_path: "/h/.local/bin/zarnwick-fetch", config_exists: false, lines: ["@@ -0,0 +1 @@", "+ #!/bin/sh"], more_lines: [] },
    ],
    original_state_backup: { target_path: "/h/Zarnwick-Sicherung/Ausgangszustand-*.json", config_exists: false, lines: ["[backup]"] },
    skipped_areas: ["starship", "fastfetch"],
  };

  it("a cut diff names the lines left and opens whole; new files are marked; missing tools are named", async () => {
    fake.answer("v2_preview_draft_diff", LONG);
    mount();
    await settle();
    const files = screen.getAllByTestId("apply-file");
    expect(files.map((f) => f.getAttribute("data-path"))).toEqual([
      "/h/.bashrc",
      "/h/.local/bin/zarnwick-fetch",
      "/h/Zarnwick-Sicherung/Ausgangszustand-*.json",
    ]);
    expect(files.map((f) => f.querySelector("[data-testid=apply-file-mark]")?.textContent ?? "")).toEqual(["", " (neu)", " (neu)"]);
    expect(screen.getByTestId("apply-file-count").textContent).toBe("3 Dateien werden geändert");
    const more = screen.getByTestId("apply-file-more");
    expect(more.textContent).toBe("… 2 weitere Zeilen");
    expect(files[0].querySelectorAll(".zw-diff-line")).toHaveLength(24);
    fireEvent.click(more);
    expect(files[0].querySelectorAll(".zw-diff-line")).toHaveLength(26);
    expect(more.textContent).toBe("Weniger Zeilen zeigen");
    expect(screen.getByTestId("apply-skipped").textContent).toBe(
      "⚠ Wird nicht angewendet: Prompt (Starship ist nicht installiert), Systeminfo (Fastfetch ist nicht installiert). " +
        "Installieren über „Mehr → Tools & Abhängigkeiten“.",
    );
  });

  it("the restore confirmation lists the files it writes back or removes", async () => {
    fake.answer("preview_restore_ist_state_cmd", {
      files: [
        { path: "/h/.bashrc", diff_kind: "modified", unified_diff: "@@ -1,2 +1,1 @@\n  a\n- block\n" },
        { path: "/h/.config/kitty/zarnwick.conf", diff_kind: "deleted", unified_diff: "" },
        { path: "/h/.zshrc", diff_kind: "identical", unified_diff: null },
      ],
    });
    mount({ mode: "restore" }, "en");
    await settle();
    const files = screen.getAllByTestId("apply-file");
    expect(files.map((f) => f.querySelector("h3")?.textContent)).toEqual(["/h/.bashrc", "/h/.config/kitty/zarnwick.conf (will be removed)"]);
    expect(screen.getByTestId("apply-file-count").textContent).toBe("2 files will be changed");
    expect(files[0].querySelectorAll(".zw-diff-line")).toHaveLength(3);
  });
});
