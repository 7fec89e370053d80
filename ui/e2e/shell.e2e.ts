// The page shell in the real window: it starts on the gallery in the stored language with the
// canvas hidden, takes a Nerd Font of the user's as its symbol font, and warns about changes
// that a killed apply left unresolved, in both languages.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, renameSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { By } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Session, TempHome, endSession, cssRgb, pixel, regular, transactionChild } from "./harness";
import { page } from "./page";

const here = dirname(fileURLToPath(import.meta.url));
const FAMILY = "Zwprobe Nerd Font Mono";

/**
 * One change of a user file run by the real engine and killed with SIGKILL at a rename: the
 * first kill point after which a journal stays behind.
 */
function killedApply(home: TempHome, name: string): string {
  const journal = join(home.data, "zarnwick/journal");
  const target = home.write(`.config/zw-e2e/${name}.conf`, `# ${name}\ncolor = old\n`);
  const plan = join(home.root, `${name}.plan.json`);
  writeFileSync(plan, JSON.stringify({ files: [{ path: target, state: regular(`# ${name}\ncolor = new\n`) }] }));
  const journals = () => (existsSync(journal) ? readdirSync(journal).filter((f) => f.endsWith(".json")) : []);
  const before = new Set(journals());
  for (let when = 1; when <= 12; ++when) {
    const run = spawnSync(
      "strace",
      ["-f", "-qq", "-o", "/dev/null", "-e", "trace=rename", "-e", `inject=rename:signal=KILL:when=${when}`, transactionChild(), plan],
      { env: home.env(), encoding: "utf8" },
    );
    const left = journals().filter((f) => !before.has(f));
    if (left.length === 1) return join(journal, left[0]);
    if (run.status === 0) throw new Error(`the change finished before any kill left a journal: ${run.stdout}`);
  }
  throw new Error("no kill point left a journal");
}

describe("the page shell", () => {
  const home = new TempHome();
  let session: Session;

  beforeAll(async () => {
    const fonts = join(home.data, "fonts");
    mkdirSync(fonts, { recursive: true });
    const made = spawnSync("/usr/bin/python3", [join(here, "fixtures/nerd_font.py"), FAMILY, join(fonts, "ZwprobeNerdFontMono.ttf")], {
      encoding: "utf8",
    });
    if (made.status !== 0) throw new Error(`making the font failed: ${made.stderr}`);
    // Two killed applies: the engine refuses a change while a journal is open, so the first
    // one's journal waits outside until the second one has been killed too.
    const first = killedApply(home, "first");
    const parked = join(home.root, "parked.json");
    renameSync(first, parked);
    killedApply(home, "second");
    renameSync(parked, first);
    session = await Session.start("shell", home);
  });

  afterAll(async () => {
    expect(await endSession(session, home)).toEqual([true, true]);
  });

  const script = <T>(text: string, ...args: unknown[]) => session.driver.executeScript<T>(text, ...args);

  const { started } = page(() => session);

  const screens = () =>
    script<string[]>(
      `return ["gallery-screen", "canvas-screen"].flatMap((id) => {
         const el = document.getElementById(id);
         return [el.className, String(el.getAttribute("aria-hidden")), getComputedStyle(el).visibility];
       }).concat(document.documentElement.lang)`,
    );

  // The family inside the variable's one pair of quotes (WebKit writes them back as double ones).
  async function symbolFont(): Promise<string | null> {
    const value = await script<string>(`return document.documentElement.style.getPropertyValue("--zw-symbol-font")`);
    return /^(["'])(.*)\1$/.exec(value.trim())?.[2] ?? null;
  }

  async function bannerText(): Promise<string> {
    const banner = await session.driver.wait(async () => {
      const found = await session.driver.findElements(By.css("[data-testid=recovery-banner]"));
      return found[0];
    }, 30_000);
    return banner.findElement(By.css("span")).getText();
  }

  it("starts on the gallery in German with the canvas hidden", async () => {
    await started();
    expect(await screens()).toEqual(["screen", "null", "visible", "screen hidden", "true", "hidden", "de"]);
  });

  it("takes the user's Nerd Font as the symbol font", async () => {
    expect(await session.value("v2_symbol_font")).toBe(FAMILY);
    expect(await symbolFont()).toBe(FAMILY);
  });

  it("shows the banner for the two killed applies, in its own colour", async () => {
    const scan = await session.value<{ candidates: unknown[]; unreadable: unknown[]; damaged_journals: unknown[] }>(
      "scan_interrupted_transactions_cmd",
    );
    expect(scan.candidates.length + scan.unreadable.length + scan.damaged_journals.length).toBe(2);
    expect(await bannerText()).toBe("2 frühere Vorgänge wurden unterbrochen. Neue Änderungen sind gesperrt, bis du entscheidest.");
    const [rect, colour, pageColour] = await script<[number[], string, string]>(
      `const b = document.querySelector("[data-testid=recovery-banner]").getBoundingClientRect();
       return [[b.left, b.top, b.width, b.height], getComputedStyle(arguments[0]).backgroundColor, getComputedStyle(document.body).backgroundColor];`,
      await session.driver.findElement(By.css("[data-testid=recovery-banner]")),
    );
    expect(rect[1]).toBe(52);
    const png = await session.screenshot("banner");
    // Inside the left padding, clear of the rounded corners and of the text.
    const seen = pixel(png, Math.round(rect[0] + 6), Math.round(rect[1] + rect[3] / 2)).slice(0, 3);
    const expected = cssRgb(colour);
    expect(seen.map((c, i) => Math.abs(c - expected[i]) <= 2)).toEqual([true, true, true]);
    expect(expected).not.toEqual(cssRgb(pageColour));
  });

  it("after a reload with English stored, starts in English with the banner in English", async () => {
    await script(`localStorage.setItem("zarnwick.language", "en"); delete document.documentElement.dataset.zwStartup;`);
    await session.driver.navigate().refresh();
    await session.pageLoaded();
    await started();
    expect(await screens()).toEqual(["screen", "null", "visible", "screen hidden", "true", "hidden", "en"]);
    expect(await bannerText()).toBe("2 earlier operations were interrupted. New changes are blocked until you decide.");
    expect(await symbolFont()).toBe(FAMILY);
  });
});
