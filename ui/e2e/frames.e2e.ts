// Only the page's top frame reaches the backend: a frame inside the page, same-origin or not,
// has a message handler of its own, and the program refuses what comes through it.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Envelope, Session, TempHome, ownKittyConf } from "./harness";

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

  /** Adds an about:blank frame and posts one call through the frame's own message handler. */
  const callFromFrame = (message: unknown) =>
    session.driver.executeAsyncScript<Envelope | string>(
      `const done = arguments[arguments.length - 1];
       const frame = document.createElement("iframe");
       document.body.append(frame);
       const handler = frame.contentWindow.webkit && frame.contentWindow.webkit.messageHandlers.zarnwick;
       if (!handler) return done("no handler in the frame");
       handler.postMessage(arguments[0]).then(done, (e) => done("postMessage failed: " + e));`,
      message,
    );

  it("answers the top frame", async () => {
    const reply = await session.call("get_update_settings_cmd");
    expect(reply.ok).toBe(true);
  });

  it("refuses a call from an about:blank frame", async () => {
    expect(await callFromFrame({ cmd: "get_update_settings_cmd", args: {} })).toEqual(REFUSAL);
  });

  it("refuses a frame that guesses the top frame's way of calling", async () => {
    expect(await callFromFrame({ cmd: "get_update_settings_cmd", args: {}, frame: "0".repeat(32) })).toEqual(REFUSAL);
  });

  it("keeps answering the top frame, also through a wrapper the page puts round the handler", async () => {
    const reply = await session.driver.executeAsyncScript<Envelope>(
      `const done = arguments[arguments.length - 1];
       const h = window.webkit.messageHandlers.zarnwick;
       const send = h.postMessage.bind(h);
       h.postMessage = (m) => send(m);
       h.postMessage({ cmd: "get_update_settings_cmd", args: {} }).then(done, (e) => done({ ok: false, error: String(e) }));`,
    );
    expect(reply).toMatchObject({ ok: true });
  });
});
