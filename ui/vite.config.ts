import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { licenceHeader, symbolModuleFromFiles } from "./build/nerdSymbols.ts";

const here = dirname(fileURLToPath(import.meta.url));

// Files copied into the bundle as they are: the fonts' licence texts, taken from the installed
// packages, and the page's copy of the handbook, made from the one the program embeds.
const copiedFiles: Array<[string, string]> = [
  ["node_modules/@fontsource-variable/inter/LICENSE", "licenses/Inter-OFL-1.1.txt"],
  ["data/nerd-fonts/LICENSE", "licenses/NerdFonts-LICENSE.md"],
  ["node_modules/@fontsource-variable/jetbrains-mono/LICENSE", "licenses/JetBrainsMono-OFL-1.1.txt"],
  ["../src/services/manual/zarnwick-handbuch-de.html", "manual/zarnwick-handbuch-de.html"],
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

const SYMBOL_DATA = "virtual:nerdSymbolData";

// The symbol browser's glyph names, made from the Nerd Fonts list when the page is built and
// loaded by the page as a module of its own.
function nerdSymbolData(): Plugin {
  const list = resolve(here, "data/nerd-fonts/glyphnames.json");
  const licence = resolve(here, "data/nerd-fonts/LICENSE");
  return {
    name: "zarnwick-nerd-symbol-data",
    resolveId(id) {
      return id === SYMBOL_DATA ? `\0${SYMBOL_DATA}` : null;
    },
    load(id) {
      if (id !== `\0${SYMBOL_DATA}`) return null;
      this.addWatchFile(list);
      this.addWatchFile(licence);
      return symbolModuleFromFiles(list, licence);
    },
    // The minifier drops the module's comment; the licence notice goes back on top of the chunk.
    generateBundle(_options, bundle) {
      for (const chunk of Object.values(bundle)) {
        if (chunk.type === "chunk" && chunk.facadeModuleId === `\0${SYMBOL_DATA}` && !chunk.code.startsWith("/*!")) {
          chunk.code = licenceHeader(readFileSync(licence, "utf8")) + chunk.code;
        }
      }
    },
  };
}

// The latin faces of the two bundled fonts, which every screen draws with.
const PRELOADED_FONT = /^assets\/(inter|jetbrains-mono)-latin-wght-normal-[^/]+\.woff2$/;

// Asked for with the page itself: fetched only when the first layout meets their text, they
// arrive after the gallery was laid out in a fallback face, and it is laid out and drawn again.
function preloadBundledFonts(): Plugin {
  return {
    name: "zarnwick-preload-fonts",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        return Object.keys(context.bundle ?? {})
          .filter((file) => PRELOADED_FONT.test(file))
          .sort()
          .map((file) => ({
            tag: "link",
            // Fonts are fetched in CORS mode; a preload without it would not be used for them.
            attrs: { rel: "preload", as: "font", type: "font/woff2", crossorigin: true, href: `/${file}` },
            injectTo: "head-prepend" as const,
          }));
      },
    },
  };
}

export default defineConfig({
  plugins: [react(), copyFiles(), nerdSymbolData(), preloadBundledFonts()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The page is served from the program itself; no preload helper script is needed.
    modulePreload: false,
    rollupOptions: {
      // The data module keeps its own name, not the "_virtual_" one the bundler gives it.
      output: { chunkFileNames: (chunk) => `assets/${chunk.name.replace(/^_virtual_/, "")}-[hash].js` },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "build/**/*.test.ts"],
    // A busy machine makes a test slow, not wrong: the limits only end a test that hangs.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    setupFiles: ["src/test/setup.ts"],
  },
});
