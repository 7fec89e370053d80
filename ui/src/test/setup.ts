// The page's unit tests run many files at once, on a machine that may be busy with other work:
// a wait for what the page draws next is bounded by the test's own time limit, not by the
// testing library's default second.
import { configure } from "@testing-library/react";

configure({ asyncUtilTimeout: 20_000 });
