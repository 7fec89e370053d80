import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { WorkingDesign } from "../design";
import { record } from "../test/records";
import { PreviewStage } from "./PreviewStage";

// The gradient's own colours belong to the colour rules; here only whether the logo asks for one.
vi.mock("../color", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../color")>()),
  gradient: vi.fn((n: number) => Array.from({ length: n }, () => "#010203")),
}));
const { gradient } = await import("../color");

afterEach(() => {
  cleanup();
  vi.mocked(gradient).mockClear();
});

function lineColors(changes: Partial<WorkingDesign>): string[] {
  const design = { ...record(), logoColor: "#ff0000", ...changes };
  render(
    <PreviewStage
      design={design}
      distroLogoText={null}
      starshipModules={[]}
      fastfetchModules={[]}
      terminalName="Kitty"
      activeZone={null}
      inspectorOpen={false}
      onSelectZone={() => {}}
      machine={null}
    />,
  );
  return [...document.querySelectorAll<HTMLElement>(".logo-line")].map((l) => l.style.color);
}

const RED = "rgb(255, 0, 0)";
const GRADED = "rgb(1, 2, 3)";

describe("logo line colours", () => {
  it.each([
    ["custom lines with a gradient end", { logoStyle: "custom", logoText: "a\nb", logoGradientTo: "#0000ff" }, [GRADED, GRADED], true],
    ["a generated preview with a gradient end", { logoStyle: "generated", logoPreviewText: "a\nb\nc", logoGradientTo: "#0000ff" }, [GRADED, GRADED, GRADED], true],
    ["the emblem sample with a gradient end", { logoStyle: "emblem", logoGradientTo: "#0000ff" }, Array(4).fill(GRADED), true],
    ["custom line colours of the right count", { logoStyle: "custom", logoText: "a\nb", logoLineColors: ["#00ff00", "#0000ff"], logoGradientTo: "#0000ff" }, ["rgb(0, 255, 0)", "rgb(0, 0, 255)"], false],
    ["custom line colours of the wrong count", { logoStyle: "custom", logoText: "a\nb\nc", logoLineColors: ["#00ff00"] }, [RED, RED, RED], false],
    ["one custom line", { logoStyle: "custom", logoText: "a", logoGradientTo: "#0000ff" }, [RED], false],
    ["a minimal logo", { logoStyle: "minimal", logoGradientTo: "#0000ff" }, Array(4).fill(RED), false],
  ] as const)("%s", (_, changes, colours, graded) => {
    expect(lineColors(changes as Partial<WorkingDesign>)).toEqual(colours);
    expect(vi.mocked(gradient).mock.calls).toEqual(graded ? [[colours.length, "#ff0000", "#0000ff"]] : []);
  });
});
