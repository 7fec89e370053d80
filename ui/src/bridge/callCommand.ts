import { invoke, type CommandArgs } from "./ipc";

/** A failed command that delivered a CommandError object ({kind, message}). */
export class BackendCommandError extends Error {
  readonly kind: string;

  constructor(kind: string, message: string) {
    super(message);
    this.name = "BackendCommandError";
    this.kind = kind;
  }
}

function isCommandErrorObject(value: unknown): value is { kind: unknown; message: unknown } {
  return typeof value === "object" && value !== null && "kind" in value && "message" in value;
}

/** Turns a rejected value into one of the two error shapes the page handles. */
export function toCommandFailure(value: unknown): Error {
  if (isCommandErrorObject(value)) {
    return new BackendCommandError(String(value.kind), String(value.message));
  }
  if (value instanceof Error) {
    return value;
  }
  return new Error(String(value));
}

export async function callCommand<T = unknown>(name: string, args: CommandArgs = {}): Promise<T> {
  try {
    return (await invoke(name, args)) as T;
  } catch (rejected) {
    throw toCommandFailure(rejected);
  }
}

/** Kinds the page explains with the text "errors." + kind, followed by the command's message. */
export const EXPLAINED_ERROR_KINDS: readonly string[] = [
  "apply_rolled_back",
  "apply_rollback_failed",
  "interrupted_transaction",
  "ist_state_missing",
  "invalid_input",
  "capability_unsupported",
  "ist_state_protected",
  "privilege_denied",
  "security_violation",
  "adapter_not_found",
  "parse_error",
  "unsupported_version",
];

/** Kinds after which the page shell opens the recovery view. */
export const RECOVERY_ERROR_KINDS: readonly string[] = ["apply_rollback_failed", "interrupted_transaction"];

/** The interface-text key that explains the error, or null when its message is shown as it is. */
export function explainedErrorKey(error: unknown): string | null {
  if (error instanceof BackendCommandError && EXPLAINED_ERROR_KINDS.includes(error.kind)) {
    return `errors.${error.kind}`;
  }
  return null;
}

export function isRecoveryError(error: unknown): boolean {
  return error instanceof BackendCommandError && RECOVERY_ERROR_KINDS.includes(error.kind);
}
