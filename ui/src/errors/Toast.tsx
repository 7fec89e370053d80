export interface ToastMessage {
  id: number;
  text: string;
}

export interface ToastProps {
  message: ToastMessage | null;
  /** Called with the id of the message whose time ran out. */
  onExpire: (id: number) => void;
}

export function Toast(props: ToastProps) {
  return (
    <div id="toast" role="status" aria-live="polite">
      {props.message?.text ?? ""}
    </div>
  );
}
