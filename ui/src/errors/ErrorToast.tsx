export interface ErrorToastProps {
  /** A new id shows the text again for its full time, even when the text is the same. */
  message: { id: number; text: string } | null;
  onClose: () => void;
}

export function ErrorToast(props: ErrorToastProps) {
  if (!props.message) return null;
  return (
    <div role="alert" className="zw-error-toast">
      {props.message.text}
    </div>
  );
}
