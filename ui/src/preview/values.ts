// Value texts of the system-information rows: size units, percentages and temperatures.
import type { FetchExtras } from "../design";
import { UNKNOWN_VALUE } from "../design";

/** Rewrites sizes the way fastfetch's size options would print them. */
export function rewriteSizeUnits(value: string, extras: FetchExtras | null): string {
  if (!extras) return value;
  const prefix = extras.size_binary_prefix;
  const digits = typeof extras.size_ndigits === "number" && extras.size_ndigits >= 0 ? Math.floor(extras.size_ndigits) : null;
  const never = extras.space_before_unit === "never";
  if (prefix === undefined && digits === null && !never) return value;
  const decimal = prefix !== undefined && ["si", "jedec"].includes(prefix.toLowerCase());
  return value.replace(/(\d+(?:\.\d+)?) ?([KMGT])iB/g, (_, n: string, letter: string) => {
    const number = digits === null ? n : Number(n).toFixed(digits);
    const unit = decimal ? `${letter}B` : `${letter}iB`;
    return `${number}${never ? "" : " "}${unit}`;
  });
}

const ONLY_PERCENT = /^\s*\d+(?:\.\d+)?\s?%\s*$/;
const PERCENT_PART = / \(\d+(?:\.\d+)?\s?%\)/;

/** The value without its first percentage, for bar modes that draw it as a bar. */
export function withoutPercent(value: string): string {
  if (ONLY_PERCENT.test(value)) return "";
  return value.replace(PERCENT_PART, "");
}

/** The whole number before the first "%" at the start of the value or after "(". */
export function percentInValue(value: string): number | null {
  const m = /(^|\()\s*(\d+)(?:\.\d+)?\s?%/.exec(value);
  return m ? Number(m[2]) : null;
}

export function withTemperature(base: string, value: string): string {
  if (value.includes("°C") || value === UNKNOWN_VALUE) return value;
  if (base === "cpu") return `${value} - 44.0°C`;
  if (base !== "gpu") return value;
  const tail = /\s*[[(][^[\]()]*[\])]\s*$/.exec(value);
  if (!tail) return `${value} - 41.0°C`;
  return `${value.slice(0, tail.index)} - 41.0°C${value.slice(tail.index)}`;
}

export function trafficLightColor(p: number): string {
  if (p < 30) return "#98c379";
  if (p < 70) return "#e5c07b";
  return "#e06c75";
}
