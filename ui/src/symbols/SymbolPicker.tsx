// The symbol browser: finds a Nerd Fonts glyph by word, code point or pasted glyph, copies it
// and, where the caller takes one, hands it to the field it was opened from.
import "./symbolPicker.css";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { ModalDialog } from "../dialogs/ModalDialog";
import { useLanguage } from "../i18n";
import { Button } from "../inspector/controls";
import {
  codepointLabel,
  glyphOf,
  searchSymbols,
  symbolClass,
  symbolData,
  symbolDisplayName,
  type SymbolData,
  type SymbolDataLoader,
  type SymbolRecord,
} from "./symbols";

export interface SymbolPickerProps {
  /** Names the field the browser serves. */
  label?: string;
  /** Receives the chosen glyph; without it the browser only copies. */
  onPick?: (glyph: string) => void;
  variant?: "icon" | "button";
  /** Where the table comes from; tests hand in their own. */
  loader?: SymbolDataLoader;
}

/** Copies through the selection of the field first, then through the clipboard interface. */
export async function copyToClipboard(text: string, field: HTMLInputElement | null): Promise<boolean> {
  if (field) {
    field.focus();
    field.select();
    try {
      if (document.execCommand("copy")) return true;
    } catch {
      // Some engines throw instead of answering false.
    }
  }
  const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
  if (!clipboard?.writeText) return false;
  try {
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

function hasSymbolFont(): boolean {
  return document.documentElement.style.getPropertyValue("--zw-symbol-font").trim() !== "";
}

const sameSymbol = (a: SymbolRecord | null, b: SymbolRecord) => a !== null && a.codepoint === b.codepoint && a.name === b.name;

/** How many buttons stand on the grid's first line. */
function columnsOf(buttons: HTMLElement[]): number {
  if (buttons.length === 0) return 1;
  const top = buttons[0].offsetTop;
  let count = 0;
  while (count < buttons.length && buttons[count].offsetTop === top) count += 1;
  return Math.max(1, count);
}

type LoadState = "loading" | "failed" | "ready";

export function SymbolPicker({ label, onPick, variant = "icon", loader = symbolData }: SymbolPickerProps) {
  const { t } = useLanguage();
  const [open, setOpen] = useState(false);
  const [data, setData] = useState<SymbolData | null>(() => loader.loaded());
  const [loadState, setLoadState] = useState<LoadState>(() => (loader.loaded() ? "ready" : "loading"));
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState<SymbolRecord | null>(null);
  const [position, setPosition] = useState(0);
  const [copyMessage, setCopyMessage] = useState<"copied" | "failed" | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const fieldRef = useRef<HTMLInputElement>(null);
  const gridRef = useRef<HTMLDivElement>(null);

  const title = label ? t("symbolPicker.titleFor", { label }) : t("symbolPicker.title");

  useEffect(() => {
    if (!open || data) return;
    let current = true;
    setLoadState("loading");
    loader.load().then(
      (loaded) => {
        if (!current) return;
        setData(loaded);
        setLoadState("ready");
      },
      () => {
        if (current) setLoadState("failed");
      },
    );
    return () => {
      current = false;
    };
  }, [open, data, loader]);

  const found = useMemo(() => (data ? searchSymbols(data, query) : { results: [], total: 0 }), [data, query]);
  const results = found.results;
  const reachable = Math.min(position, Math.max(0, results.length - 1));

  const close = () => {
    setOpen(false);
    setCopyMessage(null);
  };

  const select = (entry: SymbolRecord, index: number) => {
    setSelected(entry);
    setPosition(index);
    setCopyMessage(null);
  };

  const take = (entry: SymbolRecord) => {
    if (!onPick) return;
    onPick(glyphOf(entry));
    close();
  };

  const onGridKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const buttons = Array.from(gridRef.current?.querySelectorAll<HTMLElement>("button") ?? []);
    if (buttons.length === 0) return;
    const columns = columnsOf(buttons);
    const step = { ArrowRight: 1, ArrowLeft: -1, ArrowDown: columns, ArrowUp: -columns }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const next = Math.min(buttons.length - 1, Math.max(0, reachable + step));
    setPosition(next);
    buttons[next].focus();
  };

  const copy = async () => {
    if (!selected) return;
    setCopyMessage((await copyToClipboard(glyphOf(selected), fieldRef.current)) ? "copied" : "failed");
  };

  let status: string;
  if (loadState === "failed" && !data) status = t("symbolPicker.loadFailed");
  else if (!data) status = t("symbolPicker.loading");
  else if (!query.trim()) status = t("symbolPicker.popular");
  else if (found.total === 0) status = t("symbolPicker.none");
  else if (found.total > results.length) status = t("symbolPicker.manyHits", { shown: results.length, total: found.total });
  else status = t("symbolPicker.hits", { count: found.total });

  return (
    <>
      {variant === "button" ? (
        <Button onClick={() => setOpen(true)}>{t("symbolPicker.browse")}</Button>
      ) : (
        <button type="button" className="zw-sympick-open" aria-label={title} title={title} onClick={() => setOpen(true)}>
          …
        </button>
      )}
      <ModalDialog open={open} title={title} onClose={close} className="zw-sympick" testId="symbol-picker" initialFocus={searchRef}>
        <input
          ref={searchRef}
          type="search"
          className="zw-sympick-search"
          aria-label={t("symbolPicker.search")}
          placeholder={t("symbolPicker.searchPlaceholder")}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setCopyMessage(null);
            setPosition(0);
          }}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            if (results.length > 0) select(results[0], 0);
          }}
        />
        <p className="zw-sympick-status" role="status" aria-live="polite">
          {status}
        </p>
        {!hasSymbolFont() && (
          <p className="zw-sympick-nofont" role="note">
            {t("symbolPicker.noFont")}
          </p>
        )}
        <div ref={gridRef} className="zw-sympick-grid" role="group" aria-label={t("symbolPicker.results")} onKeyDown={onGridKey}>
          {results.map((entry, index) => {
            const name = symbolDisplayName(entry.name);
            const code = codepointLabel(entry.codepoint);
            return (
              <button
                key={`${entry.codepoint}:${entry.name}`}
                type="button"
                className="zw-sympick-cell"
                aria-label={`${name} (${code})`}
                title={`${name} · ${symbolClass(entry.name)} · ${code}`}
                aria-pressed={sameSymbol(selected, entry)}
                tabIndex={index === reachable ? 0 : -1}
                onClick={() => select(entry, index)}
                onDoubleClick={() => take(entry)}
              >
                {glyphOf(entry)}
              </button>
            );
          })}
        </div>
        <div className="zw-sympick-foot">
          {selected ? (
            <>
              <span className="zw-sympick-big" aria-hidden="true">
                {glyphOf(selected)}
              </span>
              <span className="zw-sympick-info">
                <strong>{symbolDisplayName(selected.name)}</strong>
                <span>
                  {symbolClass(selected.name)} · {codepointLabel(selected.codepoint)}
                </span>
              </span>
              <input
                ref={fieldRef}
                readOnly
                className="zw-sympick-field"
                aria-label={t("symbolPicker.selectedField")}
                value={glyphOf(selected)}
                onFocus={(event) => event.currentTarget.select()}
              />
              <Button onClick={() => void copy()}>{t("symbolPicker.copy")}</Button>
              {onPick && (
                <Button variant="primary" onClick={() => take(selected)}>
                  {t("symbolPicker.take")}
                </Button>
              )}
            </>
          ) : (
            <p className="zw-sympick-hint">{t("symbolPicker.pickHint")}</p>
          )}
        </div>
        {copyMessage && (
          <p className="zw-sympick-copied" role="status">
            {t(copyMessage === "copied" ? "symbolPicker.copied" : "symbolPicker.copyFailed")}
          </p>
        )}
      </ModalDialog>
    </>
  );
}
