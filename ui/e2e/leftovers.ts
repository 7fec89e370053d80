// Run after every test file's own hooks: a failed test must not leave a driver, the program
// and its web processes behind for the next file or keep the run from ending.
import { afterAll } from "vitest";
import { endLeftoverDrivers } from "./harness";

afterAll(() => {
  const left = endLeftoverDrivers();
  if (left > 0) console.warn(`ended ${left} driver(s) the test file left running`);
});
