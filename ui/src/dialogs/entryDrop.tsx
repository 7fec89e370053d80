// The question of the page's EntryDropGuard, and a provider that draws it for save paths mounted
// on their own.
import { useState, useSyncExternalStore, type ReactNode } from "react";
import { FETCH_ITEM_LIMIT } from "../design/record";
import { useLanguage } from "../i18n";
import { Button } from "../inspector/controls";
import { EntryDropContext, EntryDropGuard } from "./entryDropGuard";
import { ModalDialog } from "./ModalDialog";

export function EntryDropDialog({ guard }: { guard: EntryDropGuard }) {
  const { t } = useLanguage();
  const count = useSyncExternalStore(guard.subscribe, () => guard.asking);
  return (
    <ModalDialog
      open={count !== null}
      title={t("sysinfoZone.entriesOverLimitTitle")}
      onClose={() => guard.answer(false)}
      testId="fetch-entries-over-limit"
    >
      <p>{t("sysinfoZone.entriesOverLimit", { count: count ?? 0, total: FETCH_ITEM_LIMIT })}</p>
      <div className="zw-dialog-buttons">
        <Button variant="secondary" onClick={() => guard.answer(false)}>
          {t("common.cancel")}
        </Button>
        <Button variant="primary" onClick={() => guard.answer(true)}>
          {t("sysinfoZone.entriesOverLimitSave")}
        </Button>
      </div>
    </ModalDialog>
  );
}

export function EntryDropProvider(props: { guard?: EntryDropGuard; children?: ReactNode }) {
  const [own] = useState(() => new EntryDropGuard());
  const guard = props.guard ?? own;
  return (
    <EntryDropContext.Provider value={guard}>
      {props.children}
      <EntryDropDialog guard={guard} />
    </EntryDropContext.Provider>
  );
}
