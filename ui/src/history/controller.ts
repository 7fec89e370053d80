import { callCommand } from "../bridge";
import type { WorkingDesign } from "../design/record";
import { canRedo, canUndo, emptyHistory, push, redo, undo, type DraftHistory } from "./draftHistory";
import { buildStepCalls, runReplayCalls, type Send } from "./replay";

const FETCH_SAVE = "v2_save_draft_fastfetch";

export interface StepContext {
  current: WorkingDesign | null;
  /** The shell's draft refresh; it hands the record it replaces to `record`. */
  refresh: () => Promise<void>;
  onError: (error: unknown) => void;
  /** Asked before a step whose replay saves the fastfetch settings; false leaves all as it is. */
  confirmFetchSave: (current: WorkingDesign) => Promise<boolean>;
  send?: Send;
}

/** The undo history with its two flags: a step is running, a step is being replayed. */
export class DraftHistoryController {
  history: DraftHistory = emptyHistory();
  running = false;
  replaying = false;
  private readonly listeners = new Set<() => void>();

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(history: DraftHistory) {
    this.history = history;
    for (const l of this.listeners) l();
  }

  /** Called by every draft refresh with the record it replaces. */
  record(replaced: WorkingDesign | null | undefined): void {
    if (replaced && !this.replaying) this.set(push(this.history, replaced));
  }

  reset(): void {
    this.set(emptyHistory());
  }

  get canUndo(): boolean {
    return canUndo(this.history);
  }

  get canRedo(): boolean {
    return canRedo(this.history);
  }

  undo(ctx: StepContext): Promise<void> {
    return this.step(undo, ctx);
  }

  redo(ctx: StepContext): Promise<void> {
    return this.step(redo, ctx);
  }

  private async step(move: typeof undo<WorkingDesign>, ctx: StepContext): Promise<void> {
    if (!ctx.current || this.running) return;
    const current = ctx.current;
    const result = move(this.history, current);
    if (!result) return;
    const calls = buildStepCalls(result.target, current);
    const before = this.history;
    this.running = true;
    if (calls.some((c) => c.cmd === FETCH_SAVE)) {
      const go = await ctx.confirmFetchSave(current);
      // A refresh that came in while the user chose made the step's record an old one.
      if (!go || this.history !== before) {
        this.running = false;
        return;
      }
    }
    this.set(result.history);
    this.replaying = true;
    try {
      await runReplayCalls(calls, ctx.send ?? callCommand);
      await ctx.refresh();
    } catch (error) {
      // The draft may now hold part of the target: go back to the old history and record what
      // the draft holds, so the page shows it and one undo returns to the state before.
      this.set(before);
      this.replaying = false;
      try {
        await ctx.refresh();
      } catch {
        // The first error is the one reported.
      }
      ctx.onError(error);
    } finally {
      this.replaying = false;
      this.running = false;
    }
  }
}
