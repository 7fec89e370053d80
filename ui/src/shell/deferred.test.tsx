// The canvas header, the bottom bar, the hub and the dialogs come in the page's second script,
// after the first paint. Until it is there the page shows no control that waits for it, a key
// pressed meanwhile is answered once it has come, and the page marks when those parts are drawn.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeTransport } from "../test/fakeTransport";

const CATALOGUE = {
  terminals: [{ id: "kitty", name: "Kitty", installed: true }],
  presets: [],
  starship_modules: [],
  fastfetch_modules: [],
};

const marks = document.documentElement.dataset;
let release: () => void = () => {};
let fake: FakeTransport;

beforeEach(async () => {
  // The test set-up's own load of the script marks the page too; that mark goes first.
  await waitFor(() => expect(marks.zwRest).toBe("drawn"));
  delete marks.zwRest;
  vi.resetModules();
  const arrived = new Promise<void>((done) => (release = done));
  vi.doMock("./rest", async () => {
    await arrived;
    return vi.importActual("./rest");
  });
  fake = new FakeTransport()
    .answer("v2_get_catalog", CATALOGUE)
    .answer("v2_get_system_status", { terminal_found: false, app_version: "1.5.1" })
    .answer("scan_interrupted_transactions_cmd", { candidates: [], orphaned_temp_files: [], unreadable: [], damaged_journals: [] })
    .install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.doUnmock("./rest");
  delete marks.zwStartup;
});

describe("the parts of the second script", () => {
  it("are not drawn as dead controls before it comes; a key pressed meanwhile opens its dialog after", async () => {
    const { WorkbenchRoot } = await import("./WorkbenchRoot");
    const { WorkbenchController } = await import("./controller");
    render(<WorkbenchRoot controller={new WorkbenchController(null)} initialLanguage="de" />);
    await waitFor(() => expect(marks.zwStartup).toBe("done"));

    // The gallery's own header works at once; the canvas holds nothing yet.
    const canvas = document.getElementById("canvas-screen")!;
    expect([canvas.childElementCount, document.querySelectorAll("#gallery-screen [data-testid=language-toggle]").length]).toEqual([0, 1]);
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect([screen.queryByRole("dialog"), marks.zwRest]).toEqual([null, undefined]);

    release();
    await waitFor(() => expect(marks.zwRest).toBe("drawn"));
    // The mark means drawn: the hidden canvas has its header, the palette asked for is open.
    expect(canvas.querySelectorAll("[data-testid=language-toggle]")).toHaveLength(1);
    expect(screen.getByRole("dialog").getAttribute("data-testid")).toBe("command-palette");
  });
});
