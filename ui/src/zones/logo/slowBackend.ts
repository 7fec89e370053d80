// Test help: a backend that takes longer for earlier calls of one command, so that calls sent
// together would be stored in the wrong order.
import { HANDLER_NAME } from "../../bridge";

export interface SlowBackend {
  /** The value the backend holds after the calls it has finished. */
  stored: () => unknown;
  /** The most calls of the command that were open at once. */
  mostInFlight: () => number;
}

export function slowBackend(cmd: string, read: (args: Record<string, unknown>) => unknown, delays = [30, 15, 1]): SlowBackend {
  const handler = window.webkit?.messageHandlers?.[HANDLER_NAME];
  if (!handler) throw new Error("install the fake transport first");
  const post = handler.postMessage.bind(handler);
  let stored: unknown = null;
  let open = 0;
  let most = 0;
  handler.postMessage = async (message: unknown) => {
    const m = message as { cmd: string; args: Record<string, unknown> };
    if (m.cmd !== cmd) return post(message);
    open++;
    most = Math.max(most, open);
    await new Promise((r) => setTimeout(r, delays.shift() ?? 1));
    stored = read(m.args);
    open--;
    return post(message);
  };
  return { stored: () => stored, mostInFlight: () => most };
}
