// The symbol browser and its data.
export { SymbolPicker, copyToClipboard, type SymbolPickerProps } from "./SymbolPicker";
export {
  GERMAN_SYNONYMS,
  SEARCH_LIMIT,
  codepointLabel,
  createSymbolDataLoader,
  glyphOf,
  loadSymbolData,
  parseSymbolRows,
  searchSymbols,
  symbolClass,
  symbolData,
  symbolDisplayName,
  type SymbolData,
  type SymbolDataLoader,
  type SymbolModule,
  type SymbolRecord,
  type SymbolSearchResult,
} from "./symbols";
