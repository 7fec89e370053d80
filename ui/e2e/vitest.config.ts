import { defineConfig } from "vitest/config";

// The real window, one program and one driver per test file, one file at a time: they share
// the display xvfb-run gives them.
export default defineConfig({
  // The results cache stays with the page's own packages, out of the sources.
  cacheDir: "../node_modules/.vite",
  test: {
    root: import.meta.dirname,
    include: ["**/*.e2e.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
    setupFiles: ["./leftovers.ts"],
  },
});
