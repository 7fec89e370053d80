// The symbol search against its floor: one pass of `includes` over every lower-case name.
// Run with `npm run bench` (under nice).
import { bench, describe } from "vitest";
import { NERD_POPULAR, NERD_SYMBOL_ROWS } from "virtual:nerdSymbolData";
import { parseSymbolRows, searchSymbols } from "../src/symbols/symbols";

const data = parseSymbolRows(NERD_SYMBOL_ROWS, NERD_POPULAR);
const lowers = data.all.map((r) => r.lower);

function floor(term: string): number {
  let count = 0;
  for (const lower of lowers) if (lower.includes(term)) count += 1;
  return count;
}

function once(run: () => unknown): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

// One cold run of each, before the repeated runs warm the engine up.
const cold = {
  parse: once(() => parseSymbolRows(NERD_SYMBOL_ROWS, NERD_POPULAR)),
  floor: once(() => floor("arrow")),
  arrow: once(() => searchSymbols(data, "arrow")),
  synonym: once(() => searchSymbols(data, "ordner")),
};
console.log(
  `one run: parse ${cold.parse.toFixed(2)} ms, includes floor ${cold.floor.toFixed(2)} ms, ` +
    `searchSymbols("arrow") ${cold.arrow.toFixed(2)} ms, searchSymbols("ordner") ${cold.synonym.toFixed(2)} ms`,
);

describe("symbol search", () => {
  bench("floor: includes over every lower-case name", () => void floor("arrow"));
  bench('searchSymbols("arrow")', () => void searchSymbols(data, "arrow"));
  bench('searchSymbols("ordner"), through the German words', () => void searchSymbols(data, "ordner"));
  bench('searchSymbols("pfeil rechts"), two German words', () => void searchSymbols(data, "pfeil rechts"));
  bench("parseSymbolRows over the whole table", () => void parseSymbolRows(NERD_SYMBOL_ROWS, NERD_POPULAR));
});
