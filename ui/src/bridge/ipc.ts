// The page's one channel to the program: a script message handler with reply. The program
// always resolves with an envelope, {"ok":true,"value":…} or {"ok":false,"error":…}, because
// WebKit can only reject with a string; here ok:false becomes a rejection with the error value
// unchanged (a CommandError object or a text). The envelope arrives as its JSON text (parsing
// it here is far quicker than WebKit handing over a large object), or as the object itself.

export const HANDLER_NAME = "zarnwick";
/** The page object every call goes through; the bridge's own failures name it. */
export const BRIDGE_OBJECT = `window.webkit.messageHandlers.${HANDLER_NAME}`;

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };
export type CommandArgs = Record<string, unknown>;

interface ReplyHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReplyHandler | undefined> };
  }
}

type Envelope = { ok: true; value: unknown } | { ok: false; error: unknown };

function isEnvelope(reply: unknown): reply is Envelope {
  return typeof reply === "object" && reply !== null && typeof (reply as { ok?: unknown }).ok === "boolean";
}

function findHandler(): ReplyHandler | null {
  const found = typeof window === "undefined" ? undefined : window.webkit?.messageHandlers?.[HANDLER_NAME];
  return found && typeof found.postMessage === "function" ? found : null;
}

/** True inside the desktop program; a page opened in a plain browser has no message handler. */
export function insideDesktopProgram(): boolean {
  return findHandler() !== null;
}

function handler(): ReplyHandler {
  const found = findHandler();
  if (!found) {
    throw new TypeError(`${BRIDGE_OBJECT}.postMessage is not available`);
  }
  return found;
}

/** Sends one call and resolves with the command's reply, or rejects with its error value. */
export async function invoke(cmd: string, args: CommandArgs = {}): Promise<unknown> {
  const sent = await handler().postMessage({ cmd, args });
  let reply: unknown = sent;
  if (typeof sent === "string") {
    try {
      reply = JSON.parse(sent);
    } catch {
      reply = undefined;
    }
  }
  if (!isEnvelope(reply)) {
    throw new TypeError(`malformed reply to ${cmd} from ${BRIDGE_OBJECT}`);
  }
  if (reply.ok) {
    return reply.value;
  }
  throw reply.error;
}
