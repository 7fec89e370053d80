export * from "./draftHistory";
export * from "./replay";
export { DraftHistoryController, type StepContext } from "./controller";
