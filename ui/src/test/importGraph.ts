// Reads the page's static imports between its own files and finds the groups of files that
// import each other, directly or round a longer loop. A type-only import ties files together as
// much as any other; a deferred `import()` does not, so it is not read.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";

const SOURCE = /\.tsx?$/;
// `import … from "./x"`, `import type …`, `export { … } from`, `export * from`: the clause before
// `from` holds only names, braces, commas, stars, spaces and comments, so no match runs on past
// a statement.
const FROM = /^[ \t]*(?:import|export)\b(?:[\w\s{},*$]|\/\/[^\n]*|\/\*[\s\S]*?\*\/)*?\bfrom\s*["'](\.{1,2}\/[^"']*)["']/gm;
const BARE = /^[ \t]*import\s*["'](\.{1,2}\/[^"']*)["']/gm;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === "node_modules" ? [] : sourceFiles(path);
    return SOURCE.test(name) ? [path] : [];
  });
}

function isFile(path: string): boolean {
  return existsSync(path) && statSync(path).isFile();
}

/** The source file a relative specifier names, or null for styles, data files and the like. */
function resolveImport(fromFile: string, specifier: string): string | null {
  const base = resolve(dirname(fromFile), specifier);
  const candidates = [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")];
  return candidates.find((path) => SOURCE.test(path) && isFile(path)) ?? null;
}

function importedFiles(file: string): string[] {
  const text = readFileSync(file, "utf8");
  const found = new Set<string>();
  for (const pattern of [FROM, BARE]) {
    for (const match of text.matchAll(pattern)) {
      const target = resolveImport(file, match[1]);
      if (target) found.add(target);
    }
  }
  return [...found].sort();
}

export interface ImportCircle {
  /** Every file of the group, relative to the scanned folder. */
  group: string[];
  /** One shortest loop through the group, starting and ending at its first file. */
  loop: string[];
}

/** Each group of files that import each other (strongly connected, found by Tarjan's walk). */
export function importCircles(root: string): ImportCircle[] {
  const graph = new Map<string, string[]>();
  for (const file of sourceFiles(root).sort()) graph.set(file, importedFiles(file));

  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const groups: string[][] = [];
  const visit = (node: string) => {
    index.set(node, index.size);
    low.set(node, index.get(node)!);
    stack.push(node);
    onStack.add(node);
    for (const next of graph.get(node) ?? []) {
      if (!index.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node)!, low.get(next)!));
      } else if (onStack.has(next)) {
        low.set(node, Math.min(low.get(node)!, index.get(next)!));
      }
    }
    if (low.get(node) === index.get(node)) {
      const group: string[] = [];
      let member: string;
      do {
        member = stack.pop()!;
        onStack.delete(member);
        group.push(member);
      } while (member !== node);
      if (group.length > 1 || graph.get(node)!.includes(node)) groups.push(group.sort());
    }
  };
  for (const node of graph.keys()) if (!index.has(node)) visit(node);

  return groups
    .map((group) => ({
      group: group.map((file) => relative(root, file)),
      loop: shortestLoop(graph, group).map((file) => relative(root, file)),
    }))
    .sort((a, b) => a.group[0].localeCompare(b.group[0]));
}

// The shortest way from the group's first file back to itself, staying inside the group.
function shortestLoop(graph: Map<string, string[]>, group: string[]): string[] {
  const members = new Set(group);
  const start = group[0];
  const cameFrom = new Map<string, string>();
  const queue = [start];
  while (queue.length > 0) {
    const node = queue.shift()!;
    for (const next of graph.get(node) ?? []) {
      if (!members.has(next)) continue;
      if (next === start) {
        const loop = [start];
        for (let at = node; at !== start; at = cameFrom.get(at)!) loop.splice(1, 0, at);
        return [...loop, start];
      }
      if (!cameFrom.has(next)) {
        cameFrom.set(next, node);
        queue.push(next);
      }
    }
  }
  return [start, start];
}

export function describeCircle({ group, loop }: ImportCircle): string {
  const others = group.length - (loop.length - 1);
  return `import circle: ${loop.join(" -> ")}` + (others > 0 ? ` (and ${others} more files in the same circle)` : "");
}
