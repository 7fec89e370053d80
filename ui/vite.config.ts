import { copyFileSync, mkdirSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const here = dirname(fileURLToPath(import.meta.url));

// Files copied into the bundle as they are: the fonts' licence texts, taken from the installed
// packages, and the page's copy of the handbook, made from the one the program embeds.
const copiedFiles: Array<[string, string]> = [
  ["node_modules/@fontsource-variable/inter/LICENSE", "licenses/Inter-OFL-1.1.txt"],
  ["node_modules/@fontsource-variable/jetbrains-mono/LICENSE", "licenses/JetBrainsMono-OFL-1.1.txt"],
  ["../src/v2/manual/zarnwick-handbuch-de.html", "manual/zarnwick-handbuch-de.html"],
];

function copyFiles(): Plugin {
  return {
    name: "zarnwick-copied-files",
    apply: "build",
    writeBundle(options) {
      const out = options.dir ?? resolve(here, "dist");
      for (const [from, to] of copiedFiles) {
        const target = resolve(out, to);
        mkdirSync(dirname(target), { recursive: true });
        copyFileSync(resolve(here, from), target);
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), copyFiles()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The page is served from the program itself; no preload helper script is needed.
    modulePreload: false,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
