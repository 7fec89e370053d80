// A line switched off in the system-information inspector: the click, the fastfetch save through
// the page's command path, the draft refresh and the preview drawn again without that row.
// Run with `npm run bench` (under nice).
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createElement, useState } from "react";
import { bench, describe } from "vitest";
import { LanguageProvider } from "../src/i18n";
import type { FetchModuleInfo } from "../src/preview";
import { SysinfoZone as PreviewSysinfo } from "../src/preview/SysinfoZone";
import { FakeTransport } from "../src/test/fakeTransport";
import { record } from "../src/test/records";
import { zoneProps } from "../src/zones/testZone";
import { SysinfoZone } from "../src/zones/sysinfo/SysinfoZone";

const LINES = ["os", "kernel", "uptime", "packages", "shell", "terminal", "cpu", "memory"];
const MODULES: FetchModuleInfo[] = LINES.map((id) => ({ id, label: id, ff_key: id.toUpperCase(), icon: "", has_key: true, val: `${id} value` }));
const zones = { activeZone: "sysinfo", select: () => {}, label: (z: string) => z };

const fake = new FakeTransport();
let saved: string[] = LINES;
fake.answer("v2_save_draft_fastfetch", (args: Record<string, unknown>) => {
  saved = (args.args as { sysinfoModules: string[] }).sysinfoModules;
  return null;
});
fake.install();

function Harness() {
  const [design, setDesign] = useState(() => record({ draft_sysinfo_modules: LINES }));
  const refreshDraft = async () => setDesign(record({ draft_sysinfo_modules: saved }));
  return createElement(
    LanguageProvider,
    { initialLanguage: "en" },
    createElement(SysinfoZone, zoneProps({ zoneId: "sysinfo", design, fastfetchModules: MODULES, refreshDraft, onError: (e: unknown) => { throw e; } })),
    createElement(PreviewSysinfo, { design, modules: MODULES, machine: null, terminalName: "Kitty", zones }),
  );
}

const previewHasCpu = () => document.body.textContent!.includes("cpu value");

async function switchOff(): Promise<number> {
  saved = LINES;
  render(createElement(Harness));
  const start = performance.now();
  fireEvent.click(screen.getByRole("switch", { name: "Toggle CPU" }));
  while (previewHasCpu()) await new Promise((r) => setTimeout(r, 0));
  const took = performance.now() - start;
  cleanup();
  return took;
}

const runs: number[] = [];
for (let i = 0; i < 40; i++) runs.push(await switchOff());
runs.sort((a, b) => a - b);
console.log(`line switched off → command → preview without the row: median ${runs[20].toFixed(2)} ms over ${runs.length} runs`);

describe("system-information line", () => {
  bench("switch off → save → refresh → preview without the row", async () => void (await switchOff()));
});
