import type { ReactNode } from "react";

export interface ModalDialogProps {
  open: boolean;
  /** Names the dialog for assistive technology and heads its card. */
  title: string;
  onClose: () => void;
  children?: ReactNode;
  /** Test id of the card. */
  testId?: string;
  /** Extra class of the card, e.g. for a wide dialog. */
  className?: string;
}

export function ModalDialog(props: ModalDialogProps) {
  if (!props.open) return null;
  return (
    <div className="zw-modal-backdrop">
      <div role="dialog" aria-modal="true" aria-label={props.title} data-testid={props.testId}>
        {props.children}
      </div>
    </div>
  );
}
