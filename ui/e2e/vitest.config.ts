import { readFileSync, readdirSync } from "node:fs";
import { availableParallelism, loadavg } from "node:os";
import { defineConfig } from "vitest/config";

/**
 * Each test file runs one program, its web processes and one driver on a display of its own
 * (see harness.ts), so files can run side by side. How many at once follows the room the machine
 * has when the run starts: a file's start keeps about two cores busy and a sanitised session
 * holds up to 2 GB; on a machine already busy with other work they run one at a time.
 */
function room(): number {
  const idleCores = availableParallelism() - loadavg()[0]!;
  const available = /^MemAvailable:\s+(\d+) kB/m.exec(readFileSync("/proc/meminfo", "utf8"));
  const freeGb = available ? Number(available[1]) / 1024 / 1024 : 0;
  const files = readdirSync(import.meta.dirname).filter((name) => name.endsWith(".e2e.ts")).length;
  return Math.max(1, Math.min(Math.floor(idleCores / 2), Math.floor(freeGb / 2), files));
}

const workers = room();

export default defineConfig({
  // The results cache stays with the page's own packages, out of the sources.
  cacheDir: "../node_modules/.vite",
  test: {
    root: import.meta.dirname,
    include: ["**/*.e2e.ts"],
    environment: "node",
    fileParallelism: workers > 1,
    maxWorkers: workers,
    // A session's start is bounded by its progress (harness.ts), up to five minutes each.
    testTimeout: 600_000,
    hookTimeout: 600_000,
    setupFiles: ["./leftovers.ts"],
  },
});
