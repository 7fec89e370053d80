import { HANDLER_NAME } from "../bridge";

export type Sent = { cmd: string; args: Record<string, unknown> };
type Responder = (args: Record<string, unknown>) => unknown | Promise<unknown>;

/** A rejection the backend delivers: a CommandError object or a plain text. */
export class FakeFailure {
  constructor(readonly error: unknown) {}
}
export const failWithKind = (kind: string, message: string) => new FakeFailure({ kind, message });
export const failWithText = (text: string) => new FakeFailure(text);

/**
 * The page's one fake program: answers by command name, records every call's exact argument
 * object in order, and fails in either of the program's two error shapes.
 */
export class FakeTransport {
  readonly sent: Sent[] = [];
  private readonly answers = new Map<string, Responder>();

  /** A fixed reply, or a function of the arguments (which may return a failure). */
  answer(cmd: string, reply: Responder | unknown): this {
    this.answers.set(cmd, typeof reply === "function" ? (reply as Responder) : () => reply);
    return this;
  }

  fail(cmd: string, failure: FakeFailure): this {
    return this.answer(cmd, failure);
  }

  names(): string[] {
    return this.sent.map((s) => s.cmd);
  }

  /** The argument objects of every call of one command, in order. */
  argsOf(cmd: string): Record<string, unknown>[] {
    return this.sent.filter((s) => s.cmd === cmd).map((s) => s.args);
  }

  install(): this {
    const postMessage = async (message: unknown) => {
      const { cmd, args } = message as Sent;
      this.sent.push({ cmd, args: structuredClone(args) });
      // A responder may answer later (a promise), so tests can make replies overtake each other.
      const reply = await this.answers.get(cmd)?.(args);
      if (reply instanceof FakeFailure) return { ok: false, error: reply.error };
      return { ok: true, value: reply ?? null };
    };
    window.webkit = { messageHandlers: { [HANDLER_NAME]: { postMessage } } };
    return this;
  }

  uninstall(): void {
    delete window.webkit;
  }
}
