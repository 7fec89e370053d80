import { act, cleanup, createEvent, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { WorkbenchApi } from "../../bridge";
import { LanguageProvider, type Language } from "../../i18n";
import { FakeTransport, failWithKind } from "../../test/fakeTransport";
import { settle } from "../../test/dom";
import { ZONE_IMPORT_MAX_BYTES, type ImportZone } from "./rules";
import { ZoneFileImport, type ZoneFileImportProps } from "./ZoneFileImport";

let fake: FakeTransport | null = null;
afterEach(() => {
  cleanup();
  fake?.uninstall();
  fake = null;
});

function mount(patch: Partial<ZoneFileImportProps> = {}, language: Language = "de") {
  const onImport = vi.fn(async (_text: string): Promise<unknown> => ({ taken: ["git", "dir"], simplified: [], left_out: [] }));
  const onDone = vi.fn(async () => {});
  const props = { zone: "prompt" as ImportZone, onImport, onDone, ...patch } as ZoneFileImportProps & {
    onImport: typeof onImport;
    onDone: typeof onDone;
  };
  render(
    <LanguageProvider initialLanguage={language}>
      <ZoneFileImport {...props} />
    </LanguageProvider>,
  );
  const zone = () => screen.getByRole("button");
  const chooser = () => document.querySelector("input[type=file]") as HTMLInputElement;
  return { onImport: props.onImport, onDone: props.onDone, zone, chooser };
}

/** A file whose reads are watched, so a refused one can be shown to stay unread. */
function watchedFile(name: string, bytes: number | string) {
  const file = new File([typeof bytes === "string" ? bytes : new Uint8Array(bytes)], name);
  const reads = [vi.spyOn(file, "text"), vi.spyOn(file, "arrayBuffer"), vi.spyOn(file, "slice")];
  const readerSpy = vi.spyOn(FileReader.prototype, "readAsText");
  return { file, readCount: () => reads.reduce((n, spy) => n + spy.mock.calls.length, 0) + readerSpy.mock.calls.length };
}

const choose = async (chooser: HTMLInputElement, file: File) => {
  fireEvent.change(chooser, { target: { files: [file] } });
  await settle();
};
const dropOn = async (zone: HTMLElement, ...files: File[]) => {
  fireEvent.drop(zone, { dataTransfer: { files, types: ["Files"] } });
  await settle();
};

describe("ZoneFileImport texts", () => {
  it.each([
    ["prompt", "de", "Liest eine eigene starship.toml in den Entwurf.", "starship.toml auswählen oder hierher ziehen", "starship.toml", ".toml"],
    ["sysinfo", "de", "Liest eine eigene fastfetch.jsonc in den Entwurf.", "fastfetch.jsonc auswählen oder hierher ziehen", "fastfetch.jsonc / config.jsonc", ".jsonc,.json"],
    ["prompt", "en", "Reads an own starship.toml into the draft.", "Choose or drop a starship.toml", "starship.toml", ".toml"],
    ["sysinfo", "en", "Reads an own fastfetch.jsonc into the draft.", "Choose or drop a fastfetch.jsonc", "fastfetch.jsonc / config.jsonc", ".jsonc,.json"],
  ] as const)("%s in %s", (zoneId: ImportZone, language, hint, aria, files, accept) => {
    const { zone, chooser } = mount({ zone: zoneId }, language);
    const root = document.querySelector(`[data-setting-id="${zoneId}.fileImport"]`) as HTMLElement;
    expect(root.textContent).toContain(language === "de" ? "Aus Datei einlesen" : "Read from file");
    expect(root.textContent).toContain(hint);
    expect([zone().getAttribute("aria-label"), zone().tabIndex, zone().textContent]).toEqual([
      aria,
      0,
      (language === "de" ? "Datei hierher ziehen oder klicken" : "Drop a file here or click") + files,
    ]);
    expect([chooser().accept, chooser().getAttribute("aria-label"), chooser().hidden]).toEqual([
      accept,
      language === "de" ? "Datei auswählen" : "Choose file",
      true,
    ]);
  });
});

describe("ZoneFileImport reading", () => {
  it("a 600 KiB file is refused before anything reads it; 512 KiB exactly is taken", async () => {
    const { onImport, onDone, chooser } = mount();
    const big = watchedFile("starship.toml", 600 * 1024);
    await choose(chooser(), big.file);
    expect(screen.getByRole("alert").textContent).toBe("Die Datei ist zu groß (über 512 KiB).");
    expect([big.readCount(), onImport.mock.calls.length, onDone.mock.calls.length]).toEqual([0, 0, 0]);

    const limit = watchedFile("starship.toml", ZONE_IMPORT_MAX_BYTES);
    await choose(chooser(), limit.file);
    expect([onImport.mock.calls.length, screen.queryByRole("alert")]).toEqual([1, null]);
    const over = watchedFile("starship.toml", ZONE_IMPORT_MAX_BYTES + 1);
    await choose(chooser(), over.file);
    expect([over.readCount(), onImport.mock.calls.length, screen.queryByRole("status")]).toEqual([0, 1, null]);
  });

  it.each([
    ["de", { taken: ["git"], simplified: [], left_out: [] }, ["„starship.toml“ eingelesen: 1 Baustein übernommen."]],
    ["de", { taken: [], simplified: [], left_out: ["custom.x"] }, ["„starship.toml“ eingelesen: 0 Bausteine übernommen.", "Nicht übernommen: custom.x"]],
    [
      "de",
      { taken: ["git", "dir", "time"], simplified: ["git", "dir"], left_out: ["custom.a", "custom.b"] },
      [
        "„starship.toml“ eingelesen: 3 Bausteine übernommen.",
        "Vereinfacht übernommen (eigene Zusatz-Einstellungen fehlen): git, dir",
        "Nicht übernommen: custom.a, custom.b",
      ],
    ],
    ["en", { taken: ["git"], simplified: ["git"], left_out: [] }, ["Read “starship.toml”: 1 block taken over.", "Taken over simplified (own extra settings missing): git"]],
    ["en", { taken: ["a", "b"], simplified: [], left_out: ["c"] }, ["Read “starship.toml”: 2 blocks taken over.", "Not taken over: c"]],
  ] as const)("shows the result (%s) %j", async (language, reply, lines) => {
    const onImport = vi.fn(async () => reply);
    const { onDone, chooser } = mount({ onImport }, language as Language);
    await choose(chooser(), new File(["format = '$all'"], "starship.toml"));
    expect(onImport).toHaveBeenCalledWith("format = '$all'");
    expect(onDone).toHaveBeenCalledTimes(1);
    expect([...screen.getByRole("status").querySelectorAll("p")].map((p) => p.textContent)).toEqual(lines);
  });

  it("reaches the backend's zone import with the file text and shows a failure inline, leaving the draft alone", async () => {
    fake = new FakeTransport()
      .answer("v2_import_zone_file", { taken: ["os", "cpu"], simplified: [], left_out: [] })
      .install();
    const onDone = vi.fn(async () => {});
    const { chooser, zone } = mount({
      zone: "sysinfo",
      onImport: (text) => WorkbenchApi.importZoneFile("kitty", "sysinfo", text),
      onDone,
    });
    await choose(chooser(), new File(['{"modules":["os","cpu"]}'], "config.jsonc"));
    expect(fake.argsOf("v2_import_zone_file")).toEqual([{ terminalId: "kitty", zone: "sysinfo", content: '{"modules":["os","cpu"]}' }]);
    expect(screen.getByRole("status").textContent).toBe("„config.jsonc“ eingelesen: 2 Bausteine übernommen.");

    fake.fail("v2_import_zone_file", failWithKind("parse_error", "line 1: expected value"));
    await choose(chooser(), new File(["{"], "config.jsonc"));
    expect(screen.getByRole("alert").textContent).toBe("Die Konfigurationsdatei konnte nicht gelesen werden. (line 1: expected value)");
    expect([screen.queryByRole("status"), onDone.mock.calls.length, zone().getAttribute("aria-busy")]).toEqual([null, 1, null]);
  });

  it("a file that cannot be read shows the failure and ends the busy state", async () => {
    const { onImport, chooser, zone } = mount();
    const broken = new File(["x"], "starship.toml");
    vi.spyOn(broken, "text").mockRejectedValue(new Error("NotReadableError: the file changed"));
    await choose(chooser(), broken);
    expect(screen.getByRole("alert").textContent).toBe("NotReadableError: the file changed");
    expect([onImport.mock.calls.length, zone().getAttribute("aria-busy"), zone().textContent]).toEqual([0, null, "Datei hierher ziehen oder klicken" + "starship.toml"]);
  });

  it("while reading it is busy and ignores a second file; the next file clears the last result", async () => {
    let release: (reply: unknown) => void = () => {};
    const onImport = vi.fn((_text: string) => new Promise<unknown>((r) => (release = r)));
    const { zone, onDone } = mount({ onImport });
    await dropOn(zone(), new File(["a"], "first.toml"), new File(["b"], "ignored.toml"));
    expect([zone().getAttribute("aria-busy"), zone().textContent]).toEqual(["true", "Wird eingelesen …starship.toml"]);
    await dropOn(zone(), new File(["c"], "second.toml"));
    expect(onImport.mock.calls.map(([text]) => text)).toEqual(["a"]);
    await act(async () => release({ taken: ["git"], simplified: [], left_out: [] }));
    await settle();
    expect([zone().getAttribute("aria-busy"), screen.getByRole("status").textContent, onDone.mock.calls.length]).toEqual([
      null,
      "„first.toml“ eingelesen: 1 Baustein übernommen.",
      1,
    ]);
    await dropOn(zone(), new File(["d"], "third.toml"));
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("drop zone", () => {
  it("Enter, Space and a click open the chooser; other keys do not", () => {
    const { zone, chooser } = mount();
    const opened = vi.spyOn(chooser(), "click").mockImplementation(() => {});
    expect(fireEvent.keyDown(zone(), { key: "Enter" })).toBe(false);
    expect(fireEvent.keyDown(zone(), { key: " " })).toBe(false);
    expect(fireEvent.keyDown(zone(), { key: "a" })).toBe(true);
    fireEvent.click(zone());
    expect(opened).toHaveBeenCalledTimes(3);
  });

  it("is marked while a file is dragged over it, until the drag leaves or drops", async () => {
    const { zone } = mount();
    const dragging = () => zone().classList.contains("zw-drop-zone-dragging");
    fireEvent.dragOver(zone(), { dataTransfer: { files: [], types: ["Files"] } });
    expect(dragging()).toBe(true);
    // The page's drag events carry where the pointer went; jsdom's plain events need it set.
    const leaveTo = (to: Element | null) => {
      const event = createEvent.dragLeave(zone());
      Object.defineProperty(event, "relatedTarget", { value: to });
      fireEvent(zone(), event);
    };
    leaveTo(zone().firstElementChild);
    expect(dragging()).toBe(true);
    leaveTo(document.body);
    expect(dragging()).toBe(false);
    fireEvent.dragEnter(zone(), { dataTransfer: { files: [], types: ["Files"] } });
    await dropOn(zone());
    expect(dragging()).toBe(false);
  });

  it("resets the chooser after each choice, so the same file can be chosen again", async () => {
    const { chooser, onImport } = mount();
    const file = new File(["x"], "starship.toml");
    await choose(chooser(), file);
    expect(chooser().value).toBe("");
    await choose(chooser(), file);
    expect(onImport).toHaveBeenCalledTimes(2);
  });
});
