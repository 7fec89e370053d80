/// <reference types="node" />
// The colour rules over real colour schemes: every pair of colours of each of Debian's vim and
// tilix schemes (read from the installed packages) as background and foreground.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { formatColor, gradient, luminance, parseColor, ratio, repair, type Rgb } from "./color";

function schemeFiles(): string[] {
  const vimColours = readdirSync("/usr/share/vim")
    .filter((d) => /^vim\d+$/.test(d))
    .map((d) => join("/usr/share/vim", d, "colors"));
  const files = [
    ...vimColours.flatMap((dir) => readdirSync(dir).filter((f) => f.endsWith(".vim")).map((f) => join(dir, f))),
    ...readdirSync("/usr/share/tilix/schemes")
      .filter((f) => f.endsWith(".json"))
      .map((f) => join("/usr/share/tilix/schemes", f)),
  ];
  return files;
}

/** The distinct six-digit colours a scheme file names. */
function schemeColours(file: string): string[] {
  const found = readFileSync(file, "utf8").match(/#[0-9a-f]{6}\b/gi) ?? [];
  return [...new Set(found.map((c) => c.toLowerCase()))];
}

const SCHEMES = schemeFiles().map((file) => ({ file, colours: schemeColours(file) }));

/** The fractions at which the rounded blend of `from` towards `target` gives `shown`, or null. */
function blendFractions(from: Rgb, target: number, shown: Rgb): [number, number] | null {
  let low = 0;
  let high = 1;
  for (let k = 0; k < 3; k++) {
    const span = target - from[k];
    if (span === 0) {
      if (shown[k] !== from[k]) return null;
      continue;
    }
    const a = (shown[k] - 0.5 - from[k]) / span;
    const b = (shown[k] + 0.5 - from[k]) / span;
    low = Math.max(low, Math.min(a, b));
    high = Math.min(high, Math.max(a, b));
  }
  return low <= high + 1e-12 ? [low, high] : null;
}

function blendShown(from: Rgb, target: number, fraction: number): string {
  return formatColor(from.map((c) => c + (target - c) * fraction) as unknown as Rgb);
}

describe("colour schemes of the installed packages", () => {
  it("are found, from both packages", () => {
    expect(SCHEMES.filter((s) => s.file.includes("/vim/") && s.colours.length > 1).length).toBeGreaterThan(10);
    expect(SCHEMES.filter((s) => s.file.includes("/tilix/") && s.colours.length > 1).length).toBeGreaterThan(5);
  });

  // Findings are gathered and compared once: an assertion a pair would make the run too slow.
  it("repair every pair just far enough, and leave passing colours alone", { timeout: 60_000 }, () => {
    const problems: string[] = [];
    let repaired = 0;
    for (const { file, colours } of SCHEMES) {
      for (const bg of colours) {
        const lb = luminance(bg)!;
        const target = 1.05 / (lb + 0.05) >= (lb + 0.05) / 0.05 ? 255 : 0;
        const full = target === 255 ? "#ffffff" : "#000000";
        const goal = ratio(bg, full)! >= 7 ? 7 : ratio(bg, full)! >= 4.5 ? 4.5 : null;
        for (const colour of colours) {
          const fixed = repair(bg, colour)!;
          const fault = (what: string) => problems.push(`${file}: ${colour} on ${bg} gives ${fixed}: ${what}`);
          if (ratio(bg, colour)! >= 4.5) {
            if (fixed !== colour) fault("a passing colour changed");
            continue;
          }
          repaired++;
          const reached = ratio(bg, fixed)!;
          if (!(reached >= 4.5 || fixed === "#ffffff" || fixed === "#000000")) fault("below 4.5");
          if (goal === null) {
            if (fixed !== full) fault(`not ${full}`);
            continue;
          }
          if (reached < goal) fault(`misses ${goal}`);
          // The result lies on the blend towards the chosen end, and 0.01 less of it misses the goal.
          const fractions = blendFractions(parseColor(colour)!, target, parseColor(fixed)!);
          if (!fractions) {
            fault(`not a blend towards ${full}`);
            continue;
          }
          const weaker = blendShown(parseColor(colour)!, target, Math.max(0, fractions[0] - 0.01));
          if (ratio(bg, weaker)! >= goal) fault(`${weaker}, 0.01 weaker, reaches ${goal} too`);
        }
      }
    }
    expect(problems).toEqual([]);
    expect(repaired).toBeGreaterThan(1000);
  });

  it("give gradients of 1 to 20 lines with at most 9 colours, from the first to the last", { timeout: 60_000 }, () => {
    const problems: string[] = [];
    for (const { file, colours } of SCHEMES) {
      for (let i = 0; i + 1 < colours.length; i++) {
        const [from, to] = [colours[i], colours[i + 1]];
        for (let n = 1; n <= 20; n++) {
          const lines = gradient(n, from, to);
          const last = n > 1 ? to : from;
          const ok = lines.length === n && new Set(lines).size <= 9 && lines[0] === from && lines[n - 1] === last;
          if (!ok) problems.push(`${file}: ${n} lines ${from} → ${to}: ${lines.join(" ")}`);
        }
      }
    }
    expect(problems).toEqual([]);
  });
});
