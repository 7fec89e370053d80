// A fastfetch save rewrites the modules array from the design, which holds only so many entries:
// on a user's file with more, every save path of the page asks first, and the user's answer holds
// for the draft. One guard serves the page; its question is drawn once (EntryDropDialog).
import { createContext, useContext } from "react";
import type { WorkingDesign } from "../design/record";

export class EntryDropGuard {
  /** The entry count the user let go of for this draft. */
  private accepted: number | null = null;
  private held: { count: number; answers: Array<(go: boolean) => void> } | null = null;
  private readonly listeners = new Set<() => void>();

  /**
   * Whether a fastfetch save of `design` may go: at once when the design keeps all of the user's
   * entries or the user already chose to save anyway, else once the user answered. Saves asked
   * for while the question is open wait for the same answer.
   */
  confirm = (design: WorkingDesign | null): Promise<boolean> => {
    const count = design?.fetchEntriesOverLimit ?? null;
    if (count === null || count === this.accepted) return Promise.resolve(true);
    return new Promise((resolve) => {
      if (this.held) this.held.answers.push(resolve);
      else this.held = { count, answers: [resolve] };
      this.notify();
    });
  };

  answer = (go: boolean): void => {
    const held = this.held;
    if (!held) return;
    this.held = null;
    if (go) this.accepted = held.count;
    this.notify();
    for (const answer of held.answers) answer(go);
  };

  /** A new draft: the choice made for the one before does not hold, a save held for it is dropped. */
  forget(): void {
    this.answer(false);
    this.accepted = null;
  }

  /** The entry count of the open question, or null. */
  get asking(): number | null {
    return this.held?.count ?? null;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private notify(): void {
    for (const listener of this.listeners) listener();
  }
}

export const EntryDropContext = createContext<EntryDropGuard | null>(null);

/** The check every fastfetch save of the page awaits before it sends anything. */
export function useEntryDrop(): EntryDropGuard["confirm"] {
  const guard = useContext(EntryDropContext);
  if (!guard) throw new Error("A fastfetch save path is drawn without the page's EntryDropContext.");
  return guard.confirm;
}
