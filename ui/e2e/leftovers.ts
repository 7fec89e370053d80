// Run around every test file's own hooks: the file gets its own display first, and a failed
// test must not leave a driver, the program and its web processes behind for the next file or
// keep the run from ending.
import { afterAll, beforeAll } from "vitest";
import { endDisplay, endLeftoverDrivers, startDisplay } from "./harness";

beforeAll(startDisplay);

afterAll(() => {
  const left = endLeftoverDrivers();
  if (left > 0) console.warn(`ended ${left} driver(s) the test file left running`);
  endDisplay();
});
