// The real zarnwick window through WebKitWebDriver. Each test file starts one driver, which
// starts the test build's zarnwick with "--automation" in a throw-away HOME with the stand-ins
// of tests/fakes/bin first on PATH; logs and screenshots go to the build folder.
import { spawn, type ChildProcess } from "node:child_process";
import { createHash } from "node:crypto";
import { closeSync, existsSync, lstatSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, readlinkSync, realpathSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir, userInfo } from "node:os";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { PNG } from "pngjs";
import { WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http";

/** In-page script text: the program's reply, which comes as the envelope's JSON text, as a value. */
export const READ_REPLY = `(r) => (typeof r === "string" ? JSON.parse(r) : r)`;

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

function required(name: string): string {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the build's test runs set it)`);
  return value;
}

/** The program under test and the folder for logs and screenshots, both given by the build. */
export const program = () => realpathSync(required("ZW_BINARY"));
export const outDir = () => required("ZW_E2E_OUT");

/** A throw-away HOME with the XDG folders inside it. */
export class TempHome {
  readonly root = mkdtempSync(join(tmpdir(), "zw-e2e-"));
  readonly home = join(this.root, "home");
  readonly config = join(this.home, ".config");
  readonly data = join(this.home, ".local/share");
  readonly cache = join(this.home, ".cache");

  constructor() {
    for (const dir of [this.config, this.data, this.cache]) mkdirSync(dir, { recursive: true });
  }

  write(relative: string, text: string | Uint8Array): string {
    const path = join(this.home, relative);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, text);
    return path;
  }

  env(): NodeJS.ProcessEnv {
    return {
      ...process.env,
      HOME: this.home,
      XDG_CONFIG_HOME: this.config,
      XDG_DATA_HOME: this.data,
      XDG_CACHE_HOME: this.cache,
      FAKE_LOG: join(this.root, "fake.log"),
      // As a login session sets them (a CI shell may not).
      USER: process.env.USER ?? userInfo().username,
      LOGNAME: process.env.LOGNAME ?? userInfo().username,
      PATH: `${join(repo, "tests/fakes/bin")}:${process.env.PATH ?? ""}`,
      // The toolkit keeps caches until exit; only the sanitizers' errors matter here.
      ASAN_OPTIONS: "detect_leaks=0",
    };
  }

  remove(): void {
    rmSync(this.root, { recursive: true, force: true });
  }
}

/**
 * A home as a new Debian user has it: kitty's example file, the start file from /etc/skel and
 * bash as the login shell, with the user's own files (path below HOME → text) beside them.
 */
export class DebianHome extends TempHome {
  constructor(files: Record<string, string> = {}) {
    super();
    this.write(".config/kitty/kitty.conf", readFileSync(kittyExample));
    this.write(".bashrc", readFileSync("/etc/skel/.bashrc"));
    for (const [path, text] of Object.entries(files)) this.write(path, text);
  }
  env(): NodeJS.ProcessEnv {
    return { ...super.env(), SHELL: "/usr/bin/bash" };
  }
}

async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? done(address.port) : fail(new Error("no port"))));
    });
  });
}

/** Children of a process, from the kernel's list of each of its threads. */
function childrenOf(pid: number): number[] {
  const found: number[] = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const text = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
      if (text) found.push(...text.split(/\s+/).map(Number));
    }
  } catch {
    // gone meanwhile
  }
  return found;
}

/** Children, grandchildren and so on, nearest first. */
function descendantsOf(pid: number): number[] {
  const found: number[] = [];
  for (let next = childrenOf(pid); next.length > 0; next = next.flatMap(childrenOf)) found.push(...next);
  return found;
}

function exeOf(pid: number): string | undefined {
  try {
    return realpathSync(`/proc/${pid}/exe`);
  } catch {
    return undefined;
  }
}

/** Running, not ended and not waiting to be reaped. */
export function isRunning(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const state = stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3);
    return state !== "Z" && state !== "X";
  } catch {
    return false;
  }
}

function groupAlive(pgid: number): boolean {
  try {
    process.kill(-pgid, 0);
    return true;
  } catch {
    return false;
  }
}

export async function waitFor(condition: () => boolean, ms: number): Promise<boolean> {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (condition()) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return condition();
}

export interface Envelope {
  ok: boolean;
  value?: unknown;
  error?: unknown;
}

export class Session {
  private constructor(
    readonly name: string,
    readonly home: TempHome,
    readonly driver: WebDriver,
    private readonly webdriver: ChildProcess,
    /** The zarnwick process the driver started. */
    readonly pid: number,
  ) {}

  /**
   * Starts the driver and through it the program; resolves once the page has loaded. `binary`
   * is what the driver starts: the program, or a wrapper that starts it (and so sees its exit).
   */
  static async start(name: string, home: TempHome, args: string[] = ["--automation"], binary = program()): Promise<Session> {
    for (let attempt = 1; ; ++attempt) {
      try {
        return await Session.startOnce(name, home, args, binary);
      } catch (error) {
        // Xvfb resets itself when its last client leaves; a program that starts just then cannot
        // open the display. And another process can take the free port before the driver listens
        // on it. Only these are tried again, the first once the reset is over.
        if (!(error instanceof DisplayUnavailable || error instanceof PortTaken) || attempt === 3) throw error;
        await new Promise((r) => setTimeout(r, 500));
      }
    }
  }

  private static async startOnce(name: string, home: TempHome, args: string[], binary: string): Promise<Session> {
    const logName = `${name}.driver.log`;
    const logs = outDir();
    mkdirSync(logs, { recursive: true });
    const port = await freePort();
    const logPath = join(logs, logName);
    const log = openSync(logPath, "w");
    // Its own process group: the driver, the program and the web processes end together.
    const webdriver = spawn("WebKitWebDriver", [`--port=${port}`], {
      env: home.env(),
      cwd: home.home,
      detached: true,
      stdio: ["ignore", log, log],
    });
    closeSync(log);
    // Even a test run that is ended early leaves none of them behind.
    const endGroup = () => killGroup(webdriver);
    process.once("exit", endGroup);
    liveDrivers.add(webdriver);
    webdriver.once("exit", () => {
      process.removeListener("exit", endGroup);
      liveDrivers.delete(webdriver);
    });
    const ended = new Promise<never>((_, fail) =>
      webdriver.once("exit", (code) =>
        fail(portTaken(logPath) ? new PortTaken(port) : new Error(`WebKitWebDriver ended (${code}); see ${logName}`)),
      ),
    );
    ended.catch(() => {});
    const executor = new Executor(new HttpClient(`http://127.0.0.1:${port}`));
    const capabilities = {
      browserName: "Zarnwick",
      "webkitgtk:browserOptions": { binary, args },
    };
    const watch = startWatch(logPath, webdriver.pid!);
    const bounded = <T>(step: Promise<T>) => Promise.race([step, ended, watch.promise]);
    let driver: WebDriver | undefined;
    try {
      while (!driver) {
        try {
          const created = WebDriver.createSession(executor, capabilities);
          await bounded(created.getSession());
          driver = created;
        } catch (error) {
          // The driver's port may not be open yet: a busy machine starts it late.
          if (!String(error).includes("ECONNREFUSED")) throw error;
          await bounded(new Promise((r) => setTimeout(r, 100)));
        }
      }
      const pid = descendantsOf(webdriver.pid!).find((child) => exeOf(child) === program());
      if (pid === undefined) throw new Error("the driver did not start the program under test");
      const session = new Session(name, home, driver, webdriver, pid);
      await bounded(session.pageLoaded(SESSION_START_CAP_MS));
      return session;
    } catch (error) {
      killGroup(webdriver);
      throw error;
    } finally {
      watch.cancel();
    }
  }

  async pageLoaded(ms = 30_000): Promise<void> {
    await this.driver.wait(
      async () => (await this.driver.executeScript<string>("return document.readyState")) === "complete",
      ms,
    );
  }

  /** One page command through the page's message handler, as the bridge sends it. */
  async call(cmd: string, args: Record<string, unknown> = {}): Promise<Envelope> {
    return this.driver.executeAsyncScript<Envelope>(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.zarnwick.postMessage({ cmd: arguments[0], args: arguments[1] })
         .then((r) => done((${READ_REPLY})(r)), (e) => done({ ok: false, error: "postMessage failed: " + e }));`,
      cmd,
      args,
    );
  }

  /** The command's value; its failure fails the test with the error value. */
  async value<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    const reply = await this.call(cmd, args);
    if (!reply.ok) throw new Error(`${cmd} failed: ${JSON.stringify(reply.error)}`);
    return reply.value as T;
  }

  /** Saves the window's picture in the build folder and returns it decoded. */
  async screenshot(label: string): Promise<PNG> {
    // What the last change drew reaches the picture only after the next frames are painted.
    await this.driver.executeAsyncScript(
      "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100)));",
    );
    const bytes = Buffer.from(await this.pictureAfterADrawing(), "base64");
    writeFileSync(join(outDir(), `${this.name}.${label}.png`), bytes);
    return PNG.sync.read(bytes);
  }

  /**
   * WebKit hands out the picture only after the page's next drawing. Drawn in software with
   * nothing moving, the page may never draw again and the driver would wait for good; so while
   * the picture is awaited the page redraws now and then for a change that paints no pixel.
   */
  private async pictureAfterADrawing(): Promise<string> {
    let taken = false;
    const picture = this.driver.takeScreenshot().finally(() => {
      taken = true;
    });
    const nudge = "document.documentElement.style.outline = arguments[0] ? '1px solid transparent' : '';";
    for (let round = 0; !taken; round++) {
      await Promise.race([picture.catch(() => undefined), new Promise((r) => setTimeout(r, 300))]);
      if (!taken) await this.driver.executeScript(nudge, round % 2 === 0);
    }
    await this.driver.executeScript(nudge, false);
    return picture;
  }

  /** Ends the session; the program must end with it. */
  async quit(): Promise<boolean> {
    await this.driver.quit();
    return waitFor(() => !isRunning(this.pid), 20_000);
  }

  /** Ends the driver; true when nothing of its process group is left afterwards. */
  async stop(): Promise<boolean> {
    const pgid = this.webdriver.pid!;
    try {
      process.kill(-pgid, "SIGTERM");
    } catch {
      // already gone
    }
    if (await waitFor(() => !groupAlive(pgid), 10_000)) return true;
    killGroup(this.webdriver);
    return waitFor(() => !groupAlive(pgid), 5_000);
  }
}

/**
 * The test file's own X server: files run side by side, and a display of its own keeps one
 * file's windows, clipboard and window manager from another's. "-displayfd" has Xvfb take the
 * first free number itself and say it once it accepts clients; "-noreset" keeps it from
 * resetting when the last program of a session leaves. The screen holds the largest window a
 * test asks for (1920 × 1080): a window larger than the screen never reaches its size.
 */
let display: ChildProcess | undefined;

export async function startDisplay(): Promise<void> {
  const errPath = join(outDir(), `xvfb.${process.pid}.log`);
  mkdirSync(outDir(), { recursive: true });
  const err = openSync(errPath, "w");
  // In the run's process group, so even a worker that is killed leaves no server behind.
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "1920x1200x24"], {
    stdio: ["ignore", "ignore", err, "pipe"],
  });
  closeSync(err);
  const number = await new Promise<string>((done, fail) => {
    let text = "";
    xvfb.stdio[3]!.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes("\n")) done(text.trim());
    });
    xvfb.once("exit", (code) => fail(new Error(`Xvfb ended (${code}) before it took a display:\n${readLog(errPath)}`)));
    xvfb.once("error", fail);
  });
  display = xvfb;
  process.once("exit", endDisplay);
  process.env.DISPLAY = `:${number}`;
}

export function endDisplay(): void {
  display?.kill("SIGKILL");
  display = undefined;
}

/** The drivers started and not yet ended, each the head of its own process group. */
const liveDrivers = new Set<ChildProcess>();

/**
 * Ends what a test file left running: a test that failed before its session was ended, or a
 * start that was given up. Left alone, such a driver keeps the test worker from ending.
 */
export function endLeftoverDrivers(): number {
  const left = [...liveDrivers];
  left.forEach(killGroup);
  liveDrivers.clear();
  return left.length;
}

/**
 * A start is given as long as it makes progress: the driver's log grows or the driver, the
 * program and its web processes use processor time. A sanitised build on a busy machine takes
 * a minute or more; a start that truly hangs waits without either and fails after the stall
 * time, one that keeps busy without ever opening a session after the cap. Both failures carry
 * the end of the driver's log.
 */
const SESSION_STALL_MS = 30_000;
const SESSION_START_CAP_MS = 300_000;

class SessionStartTimeout extends Error {
  constructor(reason: string, logTail: string) {
    super(`the driver opened no session: ${reason}; its log ends:\n${logTail}`);
  }
}

/** The program's own words when GTK finds no display. */
const NO_DISPLAY = "no display could be opened";

// The port freePort found can be taken by another process before the driver listens on it.
class PortTaken extends Error {
  constructor(port: number) {
    super(`another process took port ${port} before WebKitWebDriver could listen on it`);
  }
}

function portTaken(logPath: string): boolean {
  try {
    return readFileSync(logPath, "utf8").includes("Unable to listen for HTTP server");
  } catch {
    return false;
  }
}

class DisplayUnavailable extends Error {
  constructor() {
    super(`the program could not open the display ("${NO_DISPLAY}")`);
  }
}

function readLog(logPath: string): string {
  try {
    return readFileSync(logPath, "utf8");
  } catch {
    return "";
  }
}

/** Processor time (in clock ticks) the process and all its threads have used, 0 once it is gone. */
function cpuTicks(pid: number): number {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    // utime and stime, the 14th and 15th fields of the whole line.
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

/**
 * Fails the start when the program under the driver reports that it found no display (the
 * driver itself would wait on), when nothing under the driver made progress for the stall
 * time, or when the start outlasts the cap.
 */
function startWatch(logPath: string, driverPid: number): { promise: Promise<never>; cancel: () => void } {
  let timer: NodeJS.Timeout | undefined;
  const started = Date.now();
  let lastProgress = started;
  let seen = "";
  const promise = new Promise<never>((_, fail) => {
    const check = () => {
      const log = readLog(logPath);
      const tree = [driverPid, ...descendantsOf(driverPid)];
      const now = `${log.length} ${tree.length} ${tree.reduce((sum, pid) => sum + cpuTicks(pid), 0)}`;
      if (now !== seen) {
        seen = now;
        lastProgress = Date.now();
      }
      const tail = () => log.split("\n").slice(-40).join("\n");
      if (log.includes(NO_DISPLAY)) fail(new DisplayUnavailable());
      else if (Date.now() - lastProgress >= SESSION_STALL_MS)
        fail(new SessionStartTimeout(`nothing under it made progress for ${SESSION_STALL_MS} ms`, tail()));
      else if (Date.now() - started >= SESSION_START_CAP_MS)
        fail(new SessionStartTimeout(`still starting after ${SESSION_START_CAP_MS} ms`, tail()));
      else timer = setTimeout(check, 250);
    };
    timer = setTimeout(check, 250);
  });
  promise.catch(() => {});
  return { promise, cancel: () => clearTimeout(timer) };
}

function killGroup(child: ChildProcess): void {
  try {
    process.kill(-child.pid!, "SIGKILL");
  } catch {
    // already gone
  }
}

/** Every file under the folder and its subfolders. */
export function filesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

/** One pixel as [r, g, b, a]. */
export function pixel(png: PNG, x: number, y: number): number[] {
  const at = (png.width * y + x) * 4;
  return Array.from(png.data.subarray(at, at + 4));
}

/** Parses a CSS "rgb(r, g, b)" text. */
export function cssRgb(text: string): number[] {
  const parts = /^rgba?\((\d+), (\d+), (\d+)/.exec(text);
  if (!parts) throw new Error(`not an rgb colour: ${text}`);
  return [Number(parts[1]), Number(parts[2]), Number(parts[3])];
}

/**
 * How many pixels of the element's box in the picture are within `tolerance` of the colour in
 * each channel: text drawn in a colour has its strokes' cores in it, an undrawn box has none.
 */
export async function pixelsNear(png: PNG, element: { getRect(): Promise<{ x: number; y: number; width: number; height: number }> }, rgb: number[], tolerance = 24): Promise<number> {
  const rect = await element.getRect();
  let near = 0;
  for (let y = Math.max(0, Math.floor(rect.y)); y < Math.min(png.height, rect.y + rect.height); ++y)
    for (let x = Math.max(0, Math.floor(rect.x)); x < Math.min(png.width, rect.x + rect.width); ++x) {
      const [r, g, b] = pixel(png, x, y);
      if (Math.abs(r! - rgb[0]!) <= tolerance && Math.abs(g! - rgb[1]!) <= tolerance && Math.abs(b! - rgb[2]!) <= tolerance) ++near;
    }
  return near;
}

/** How many pixels are neither white nor transparent: an unpainted view has none. */
export function paintedPixels(png: PNG): number {
  let painted = 0;
  for (let i = 0; i < png.data.length; i += 4) {
    const [r, g, b, a] = png.data.subarray(i, i + 4);
    if (a !== 0 && !(r === 255 && g === 255 && b === 255)) ++painted;
  }
  return painted;
}

const kittyExample = "/usr/share/doc/kitty/examples/kitty.conf";

/** The last set line of each option, as kitty reads the file. */
export function kittySettings(text: string): Map<string, string> {
  const settings = new Map<string, string>();
  for (const line of text.split("\n")) {
    const match = /^([a-z_0-9]+)\s+(.*?)\s*$/.exec(line);
    if (match) settings.set(match[1], match[2]);
  }
  return settings;
}

/** Colours and font of the user's own, none of them the program's defaults or the example's. */
export const OWN_KITTY = { background: "#102a3c", foreground: "#f0e6c8", font_family: "DejaVu Sans Mono", font_size: "13.5" };

/**
 * Debian's example kitty.conf with its colour and font lines set to OWN_KITTY: its own values
 * equal the program's defaults, so only a file that is really read shows these.
 */
export function ownKittyConf(): string {
  let text = readFileSync(kittyExample, "utf8");
  for (const [option, value] of Object.entries(OWN_KITTY)) {
    const line = new RegExp(`^${option}\\s.*$`, "gm");
    if (text.search(line) < 0) throw new Error(`${kittyExample} has no ${option} line`);
    text = text.replace(line, `${option} ${value}`);
  }
  return text;
}

/** Quits the session and removes its HOME: [the program ended, nothing of the driver is left]. */
export async function endSession(session: Session | undefined, home: TempHome): Promise<[boolean, boolean]> {
  const ended = (await session?.quit()) ?? false;
  const nothingLeft = (await session?.stop()) ?? false;
  home.remove();
  return [ended, nothingLeft];
}


/** The transaction engine's crash-test child, built beside the program under test. */
export function transactionChild(): string {
  const given = process.env.ZW_TRANSACTION_CHILD;
  const path = given ? realpathSync(given) : resolve(dirname(program()), "../tests/backup/transaction_child");
  if (!existsSync(path)) throw new Error(`${path} is missing (build the transaction_child target)`);
  return path;
}

/** A regular file's state as a change plan gives it. */
export function regular(text: string) {
  return { kind: "regular", hash: createHash("sha256").update(text).digest("hex"), content_hex: Buffer.from(text).toString("hex"), mode: 0o644 };
}

/** A JSONC text read as fastfetch reads it: comments and trailing commas left out. */
export function readJsonc(text: string): unknown {
  let out = "";
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (c === '"') {
      const start = i;
      for (++i; i < text.length && text[i] !== '"'; ++i) if (text[i] === "\\") ++i;
      out += text.slice(start, i + 1);
    } else if (c === "/" && text[i + 1] === "/") {
      while (i < text.length && text[i] !== "\n") ++i;
      out += "\n";
    } else if (c === "/" && text[i + 1] === "*") {
      i = text.indexOf("*/", i + 2) + 1;
    } else out += c;
  }
  return JSON.parse(out.replace(/,(\s*[}\]])/g, "$1"));
}

/** The program's own state, which is no file of the user's: drafts, journal, snapshots, caches. */
const OWN_STATE = [".local/share/zarnwick", ".local/share/mirevane", ".cache"];

/** Every file and link below the home folder with its content, the program's own state left out. */
export function homeSnapshot(home: string): Map<string, string> {
  const out = new Map<string, string>();
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      const rel = relative(home, path);
      if (OWN_STATE.some((own) => rel === own || rel.startsWith(`${own}/`))) continue;
      const st = lstatSync(path);
      if (st.isSymbolicLink()) out.set(path, `-> ${readlinkSync(path)}`);
      else if (st.isDirectory()) walk(path);
      else out.set(path, readFileSync(path).toString("latin1"));
    }
  };
  walk(home);
  return out;
}
