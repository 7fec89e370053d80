import { useRef, useState } from "react";

/**
 * The bookkeeping the system dialogs share: each opening gets a number so a reply meant for an
 * earlier opening is dropped, and one working flag that is cleared however an action ends.
 */
export function useDialogWork(onError: (error: unknown) => void) {
  const opening = useRef(0);
  const report = useRef(onError);
  report.current = onError;
  const [working, setWorking] = useState(false);

  const current = (seq: number) => seq === opening.current;

  /** Runs one action; a failure goes to the error handling and the dialog keeps its state. */
  const act = async (work: (seq: number) => Promise<void>, blocking = false) => {
    const seq = opening.current;
    if (blocking) setWorking(true);
    try {
      await work(seq);
    } catch (error) {
      if (current(seq)) report.current(error);
    } finally {
      if (blocking) setWorking(false);
    }
  };

  /** A new opening (or a closing): replies still on their way are dropped. */
  const begin = () => ++opening.current;

  return { act, begin, current, working, opening };
}
