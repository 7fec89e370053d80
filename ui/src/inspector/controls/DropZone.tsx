import "./controls.css";
import { useRef, useState, type DragEvent, type ReactNode } from "react";

export interface DropZoneProps {
  ariaLabel: string;
  /** The accessible name of the hidden file chooser. */
  fileInputLabel: string;
  /** The chooser's file types, as the `accept` attribute takes them. */
  accept?: string;
  busy?: boolean;
  className?: string;
  onFile: (file: File) => void;
  children?: ReactNode;
}

/** A button-like area that takes one file, dropped or chosen; the same file can be chosen twice. */
export function DropZone(props: DropZoneProps) {
  const chooser = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);
  const open = () => chooser.current?.click();

  const over = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setDragging(true);
  };
  const leave = (event: DragEvent<HTMLDivElement>) => {
    // Moving onto a child element is no leaving.
    if (event.relatedTarget instanceof Node && event.currentTarget.contains(event.relatedTarget)) return;
    setDragging(false);
  };
  const drop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setDragging(false);
    const file = event.dataTransfer?.files?.[0];
    if (file) props.onFile(file);
  };

  const classes = ["zw-drop-zone", dragging ? "zw-drop-zone-dragging" : "", props.className ?? ""].filter(Boolean).join(" ");
  return (
    <>
      <div
        role="button"
        tabIndex={0}
        className={classes}
        aria-label={props.ariaLabel}
        aria-busy={props.busy || undefined}
        onClick={open}
        onKeyDown={(event) => {
          if (event.key !== "Enter" && event.key !== " ") return;
          event.preventDefault();
          open();
        }}
        onDragEnter={over}
        onDragOver={over}
        onDragLeave={leave}
        onDrop={drop}
      >
        {props.children}
      </div>
      <input
        ref={chooser}
        type="file"
        hidden
        accept={props.accept}
        aria-label={props.fileInputLabel}
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          if (file) props.onFile(file);
        }}
      />
    </>
  );
}
