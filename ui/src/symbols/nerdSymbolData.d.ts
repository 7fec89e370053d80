// Made by the page build from the Nerd Fonts glyph-name list (see build/nerdSymbols.ts).
declare module "virtual:nerdSymbolData" {
  export const NERD_SYMBOL_ROWS: string;
  export const NERD_POPULAR: string;
}
