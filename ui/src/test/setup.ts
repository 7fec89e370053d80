// The page's unit tests run many files at once, on a machine that may be busy with other work:
// a wait for what the page draws next is bounded by the test's own time limit, not by the
// testing library's default second.
import { configure } from "@testing-library/react";
import { beforeAll } from "vitest";
import { loadRest } from "../shell/restLoader";

configure({ asyncUtilTimeout: 20_000 });

// The page loads its canvas, hub and dialogs after the start; tests draw them at once. Loaded
// after the test file's own imports, so the modules a test stands in for are its stand-ins.
beforeAll(() => loadRest());
