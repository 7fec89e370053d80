import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";
import { describeCircle, importCircles } from "./importGraph";

const pageSource = resolve(dirname(fileURLToPath(import.meta.url)), "..");

describe("imports between the page's files", () => {
  let scratch = "";
  afterEach(() => {
    if (scratch) rmSync(scratch, { recursive: true, force: true });
    scratch = "";
  });

  it("have no circle, not even through type imports", () => {
    expect(importCircles(pageSource).map(describeCircle)).toEqual([]);
  });

  it("finds a circle through type imports, folder indexes and re-exports, and not through a deferred import", () => {
    scratch = mkdtempSync(join(tmpdir(), "import-circles-"));
    const files: Record<string, string> = {
      "shell/App.tsx": 'import {\n  // what the panel hands in\n  type Props,\n  helper,\n} from "../panel";\nexport const later = () => import("./Late");\n',
      "panel/index.ts": 'export { helper } from "./helper";\nexport type { Props } from "./props";\n',
      "panel/helper.ts": 'export const helper = 1;\n',
      "panel/props.ts": 'import type { later } from "../shell/App";\nexport type Props = typeof later;\n',
      "shell/Late.tsx": 'import { later } from "./App";\nimport "./late.css";\nexport default later;\n',
      "shell/late.css": "",
    };
    for (const [name, text] of Object.entries(files)) {
      mkdirSync(dirname(join(scratch, name)), { recursive: true });
      writeFileSync(join(scratch, name), text);
    }
    expect(importCircles(scratch).map(describeCircle)).toEqual([
      "import circle: panel/index.ts -> panel/props.ts -> shell/App.tsx -> panel/index.ts",
    ]);
  });
});
