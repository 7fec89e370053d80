// Only the page's top frame reaches the backend: a frame inside the page, same-origin or not,
// has a message handler of its own, and the program refuses what comes through it. The top
// frame's own calls keep working whatever happens to the page meanwhile.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Envelope, READ_REPLY, Session, TempHome, ownKittyConf } from "./harness";

const REFUSAL = { ok: false, error: "calls are accepted only from the program's own page" };

describe("calls from frames inside the page", () => {
  const home = new TempHome();
  let session: Session;

  beforeAll(async () => {
    home.write(".config/kitty/kitty.conf", ownKittyConf());
    session = await Session.start("frames", home);
  });

  afterAll(async () => {
    const nothingLeft = await session?.stop();
    home.remove();
    expect(nothingLeft).toBe(true);
  });

  /**
   * Adds a frame (about:blank, or one given a srcdoc document, once its load has been decided)
   * and posts one call through the frame's own message handler.
   */
  const callFromFrame = (message: unknown, srcdoc?: string) =>
    session.driver.executeAsyncScript<Envelope | string>(
      `const [message, srcdoc] = arguments;
       const done = arguments[arguments.length - 1];
       const frame = document.createElement("iframe");
       const post = () => {
         const handler = frame.contentWindow.webkit && frame.contentWindow.webkit.messageHandlers.zarnwick;
         if (!handler) return done("no handler in the frame");
         handler.postMessage(message).then((r) => done((${READ_REPLY})(r)), (e) => done("postMessage failed: " + e));
       };
       if (srcdoc === null) {
         document.body.append(frame);
         post();
       } else {
         // The navigation policy refuses "about:srcdoc": the frame keeps its first document.
         frame.srcdoc = srcdoc;
         document.body.append(frame);
         setTimeout(post, 500);
       }`,
      message,
      srcdoc ?? null,
    );

  const getSettings = { cmd: "get_update_settings_cmd", args: {} };

  /** The frames' cases, asked again after each change to the top frame. */
  async function framesAreRefusedAndTheTopFrameAnswered(): Promise<void> {
    expect(await session.call("get_update_settings_cmd")).toMatchObject({ ok: true });
    expect(await callFromFrame(getSettings)).toEqual(REFUSAL);
    expect(await callFromFrame(getSettings, "<p>inside</p>")).toEqual(REFUSAL);
    // A frame that guesses the top frame's way of calling.
    expect(await callFromFrame({ ...getSettings, frame: "0".repeat(32) })).toEqual(REFUSAL);
  }

  it("answers the top frame and refuses an about:blank frame, a srcdoc frame and a guessed token", async () => {
    await framesAreRefusedAndTheTopFrameAnswered();
  });

  it("keeps answering the top frame, also through a wrapper the page puts round the handler", async () => {
    const reply = await session.driver.executeAsyncScript<Envelope>(
      `const done = arguments[arguments.length - 1];
       const h = window.webkit.messageHandlers.zarnwick;
       const send = h.postMessage.bind(h);
       h.postMessage = (m) => send(m);
       h.postMessage({ cmd: "get_update_settings_cmd", args: {} }).then((r) => done((${READ_REPLY})(r)), (e) => done({ ok: false, error: String(e) }));`,
    );
    expect(reply).toMatchObject({ ok: true });
  });

  it("keeps answering the top frame once WebKit has collected the handler object and made it anew", async () => {
    // A mark on the handler object goes when WebKit collects it; memory is churned until then.
    const collected = await session.driver.executeAsyncScript<boolean>(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.zarnwick.zwMark = true;
       let rounds = 0;
       const churn = () => {
         if (window.webkit.messageHandlers.zarnwick.zwMark !== true) return done(true);
         if (++rounds > 400) return done(false);
         let garbage = [];
         for (let i = 0; i < 2000; ++i) garbage.push(new Array(1000).fill(i));
         garbage = null;
         setTimeout(churn, 10);
       };
       churn();`,
    );
    expect(collected).toBe(true);
    await framesAreRefusedAndTheTopFrameAnswered();
  });

  it("keeps the rule after the page is loaded anew", async () => {
    await session.driver.executeScript("document.title = 'before reload';");
    await session.driver.navigate().refresh();
    await session.driver.wait(
      async () =>
        (await session.driver.executeScript<string>("return document.readyState === 'complete' && document.title")) ===
        "Zarnwick",
      30_000,
    );
    await framesAreRefusedAndTheTopFrameAnswered();
  });

  it("keeps the rule after a navigation away from the page was refused", async () => {
    const stayed = await session.driver.executeAsyncScript<boolean>(
      `const done = arguments[arguments.length - 1];
       const before = location.href;
       location.assign("https://example.invalid/");
       setTimeout(() => done(location.href === before), 500);`,
    );
    expect(stayed).toBe(true);
    await framesAreRefusedAndTheTopFrameAnswered();
  });
});
