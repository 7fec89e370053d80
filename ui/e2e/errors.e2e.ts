// The real backend's failure texts, as the page's bridge hands them on, become the page's
// readable texts in both languages: a change while another process holds the transaction lock,
// a system-information line the installed fastfetch does not know, and a broken fastfetch file.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { toCommandFailure } from "../src/bridge/callCommand";
import { buildWorkingDesign, fastfetchArgs } from "../src/design";
import { errorText } from "../src/errors";
import { CATALOGUE, translate, type Language, type TextLookup } from "../src/i18n";
import { Session, TempHome, ownKittyConf, waitFor } from "./harness";

const LANGUAGES: Language[] = ["de", "en"];
const lookup =
  (language: Language): TextLookup =>
  (key, values, defaultText) =>
    translate(CATALOGUE, language, key, values, defaultText);

/** A HOME whose fastfetch stand-in lists the modules of a file the test writes. */
class ErrorsHome extends TempHome {
  readonly moduleList = join(this.root, "fastfetch-modules.txt");

  override env(): NodeJS.ProcessEnv {
    return { ...super.env(), FAKE_FASTFETCH_MODULE_LIST: this.moduleList };
  }
}

describe("backend failures through the bridge", () => {
  const home = new ErrorsHome();
  let session: Session;

  beforeAll(async () => {
    home.write(".config/kitty/kitty.conf", ownKittyConf());
    session = await Session.start("errors", home);
    // The transaction lock gives up after about 10 s; the call waits for that.
    await session.driver.manage().setTimeouts({ script: 60_000 });
    // An apply needs a stored draft: the one saved from the live settings.
    await session.value("v2_save_draft_fastfetch", { args: fastfetchArgs(await record()) });
  });

  afterAll(async () => {
    const nothingLeft = await session?.stop();
    home.remove();
    expect(nothingLeft).toBe(true);
  });

  async function record() {
    const view = await session.value("v2_read_terminal_colors", { terminalId: "kitty" });
    const capabilities = await session.value("v2_get_terminal_capabilities", { terminalId: "kitty" });
    return buildWorkingDesign(view, capabilities, { id: "draft", name: "Draft" });
  }

  /** The command's failure as the page's call function throws it, with the backend in `language`. */
  async function failure(language: Language, cmd: string, args: Record<string, unknown>): Promise<Error> {
    await session.value("set_backend_language", { language });
    const reply = await session.call(cmd, args);
    expect(reply.ok, `${cmd} should fail`).toBe(false);
    return toCommandFailure(reply.error);
  }

  it.each(LANGUAGES)("an apply while another process holds the transaction lock, in %s", async (language) => {
    const journal = join(home.data, "zarnwick/journal");
    mkdirSync(journal, { recursive: true });
    const lockFile = join(journal, "transaction.lock");
    const ready = join(home.root, `locked-${language}`);
    // Without a fork the killed holder is the one that has the lock, so killing it frees the lock.
    const holding = ["--exclusive", "--no-fork", lockFile, "sh", "-c", `touch '${ready}'; exec sleep 60`];
    const holder: ChildProcess = spawn("flock", holding, { stdio: "ignore" });
    try {
      expect(await waitFor(() => existsSync(ready), 10_000)).toBe(true);
      const error = await failure(language, "v2_apply_draft", { terminalId: "kitty" });
      expect(error.message.toLowerCase()).toContain("another zarnwick window");
      expect(errorText(error, lookup(language))).toBe(
        language === "de"
          ? `Ein anderes Zarnwick-Fenster führt gerade Änderungen aus. Bitte warte einen Moment oder schließe das andere Fenster. (${error.message})`
          : `Another Zarnwick window is currently applying changes. Please wait a moment or close the other window. (${error.message})`,
      );
    } finally {
      holder.kill("SIGKILL");
    }
  });

  it.each(LANGUAGES)("an apply with a module the installed fastfetch lacks, in %s", async (language) => {
    const listed = ["OS", "Kernel", "CPU", "Memory"].map((m, i) => `${i + 1})  ${m.padEnd(16)}: Print ${m} information`);
    writeFileSync(home.moduleList, listed.join("\n") + "\n");
    const live = await record();
    await session.value("v2_save_draft_fastfetch", {
      args: fastfetchArgs({ ...live, showSysinfo: true, sysinfoModules: ["os", "wifi", "cpu"] }),
    });
    const error = await failure(language, "v2_apply_draft", { terminalId: "kitty" });
    expect(errorText(error, lookup(language))).toBe(
      language === "de"
        ? "Deine Fastfetch-Version kennt das Modul 'wifi' nicht."
        : "Your Fastfetch version does not support the 'wifi' module.",
    );
  });

  it.each(LANGUAGES)("a broken fastfetch.jsonc pasted into the system information, in %s", async (language) => {
    const error = await failure(language, "v2_import_zone_file", {
      terminalId: "kitty",
      zone: "sysinfo",
      content: '{ "modules": [ "os", ',
    });
    // Already a plain sentence of the backend's: no rule matches, so it is shown as it came.
    expect(error.message).toBe(
      language === "de"
        ? "Die Datei ist keine gültige fastfetch.jsonc (JSON-Fehler)."
        : "The file is not a valid fastfetch.jsonc (JSON error).",
    );
    expect(errorText(error, lookup(language))).toBe(error.message);
  });
});
