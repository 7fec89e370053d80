// The background colour typed into the window zone: the field, the colour save through the page's
// command path, the draft refresh and the preview drawn again in the new colour.
// Run with `npm run bench` (under nice).
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createElement, useState } from "react";
import { bench, describe } from "vitest";
import { LanguageProvider } from "../src/i18n";
import { PreviewStage } from "../src/preview";
import { FakeTransport } from "../src/test/fakeTransport";
import { record } from "../src/test/records";
import { zoneProps } from "../src/zones/testZone";
import { WindowZone } from "../src/zones/window/WindowZone";

const START = "#1a1b26";
const fake = new FakeTransport();
let savedBg = START;
fake.answer("v2_save_draft_colors", (args: Record<string, unknown>) => {
  savedBg = String(args.bgHex);
  return null;
});
fake.answer("v2_save_draft_fastfetch", null);
fake.answer("v2_list_wallpaper_roles", null);
fake.answer("v2_get_palette_presets", []);
fake.install();

function Harness() {
  const [design, setDesign] = useState(() => record({ draft_bg: START }));
  const refreshDraft = async () => setDesign(record({ draft_bg: savedBg }));
  return createElement(
    LanguageProvider,
    { initialLanguage: "en" },
    createElement(WindowZone, zoneProps({ zoneId: "background", design, refreshDraft, onError: (e: unknown) => { throw e; } })),
    createElement(PreviewStage, {
      design,
      distroLogoText: null,
      starshipModules: [],
      fastfetchModules: [],
      terminalName: "Kitty",
      activeZone: "background",
      inspectorOpen: true,
      onSelectZone: () => {},
      machine: null,
    }),
  );
}

const previewBackground = () => (document.getElementById("term-inner") as HTMLElement).style.background;

async function typeColour(hex: string): Promise<number> {
  savedBg = START;
  render(createElement(Harness));
  const before = previewBackground();
  const field = screen.getByRole("textbox", { name: "Background (Hex)" });
  const start = performance.now();
  fireEvent.change(field, { target: { value: hex } });
  while (previewBackground() === before) await new Promise((r) => setTimeout(r, 0));
  const took = performance.now() - start;
  cleanup();
  return took;
}

const runs: number[] = [];
for (let i = 0; i < 40; i++) runs.push(await typeColour(i % 2 ? "#20304a" : "#3a2030"));
runs.sort((a, b) => a - b);
console.log(`background colour typed → command → preview in the new colour: median ${runs[20].toFixed(2)} ms over ${runs.length} runs`);

describe("background colour", () => {
  bench("type → save → refresh → preview", async () => void (await typeColour("#20304a")));
});
